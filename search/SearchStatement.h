#pragma once

#include <QString>
#include <QVariant>

namespace modVedivad {

// What a search issues: its SELECT statement over tblVedivad, and the title group as the
// search shows it to the user before it runs (empty when no title word was given).
struct SearchStatement {
    QString Statement;
    QString TitleGroup;
};

// The statement for the Search dialog's four inputs: each date value null or a date,
// the title and body texts as typed. Words are matched literally.
SearchStatement BuildSearchStatement(const QVariant& BeginValue, const QVariant& EndValue, const QString& TitleText,
                                     const QString& BodyText);

} // namespace modVedivad
