#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// While it lives, the lines the program logs are kept ("category: message"), not printed.
class LogCapture {
public:
    LogCapture() { m_before = qInstallMessageHandler(&LogCapture::keep); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_before);
        lines().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    // The lines of a category that contain the text.
    static QStringList matching(const QString& category, const QString& text)
    {
        return lines().filter(category + ": ").filter(text);
    }

private:
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        lines() << QString::fromUtf8(context.category ? context.category : "default") + ": " + message;
    }
    QtMessageHandler m_before = nullptr;
};

} // namespace testsupport
