/*
 * Shared fixture for the note-window tests. It starts the program through ProgramTest, fixes the
 * screen size, and offers helpers that insert note rows and read back what the program stored or
 * showed. Geometry holds a window's or a row's top, left, height and width, with equality and a
 * gtest printer so mismatches show each field by name. Window and category helpers reach the
 * running program through modVedivad and the main form. storedBody, storedGeometry and count query
 * the database file directly.
 */
#pragma once

#include "app/frmVedivad.h"
#include "notes/frmJotlet.h"
#include "tests/support/ProgramTest.h"

#include <QStringList>
#include <ostream>

namespace notestest {

// Position and size in twips, as a window has them and as its row stores them.
struct Geometry {
    qint64 top, left, height, width;
    bool operator==(const Geometry&) const = default;
};

inline void PrintTo(const Geometry& g, std::ostream* os)
{
    *os << "{top " << g.top << ", left " << g.left << ", height " << g.height << ", width " << g.width << "}";
}

inline Geometry geometryOf(frmJotlet& window)
{
    return {qint64(window.Top()), qint64(window.Left()), qint64(window.Height()), qint64(window.Width())};
}

// A running program on a screen of a known size, with helpers to read what was stored.
class NotesTest : public testsupport::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fixed screen size of 15360 by 11520, so the positions a test expects do not depend on
        // the machine's screen.
        forms::testing::setScreenSize(15360, 11520);
    }

    // Every note gets the same date, noon on 3/1, and a 2000 by 2000 geometry at 0,0 unless the
    // test passes one. The value returned is whatever db.addNote returns for the new row.
    qint64 addNote(qint64 category, const QString& title, const QString& body, Geometry g = {0, 0, 2000, 2000})
    {
        return db.addNote(testsupport::NoteRow{category, title, body, QDateTime(QDate(2008, 3, 1), QTime(12, 0)), g.top,
                                               g.left, g.height, g.width});
    }

    static frmJotlet& window(size_t slot) { return *modVedivad::NoteWindows.at(slot); }

    static void openCategory(int32_t position) { modVedivad::ShowCategory(position); }

    QString storedBody(qint64 id) const
    {
        return db.scalar(QString("SELECT Body FROM tblVedivad WHERE UniqueID = %1").arg(id)).toString();
    }

    Geometry storedGeometry(qint64 id) const
    {
        const auto row = db.rows(QString("SELECT WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad "
                                         "WHERE UniqueID = %1")
                                     .arg(id))
                             .value(0);
        return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                row.value(3).toLongLong()};
    }

    qint64 count(const QString& sql) const { return db.scalar(sql).toLongLong(); }

    static QStringList categoryCaptions()
    {
        frmVedivad& form = frmVedivad::instance();
        QStringList captions;
        // Menu items from index 2 up to UBound are read as category captions; lower indices are
        // left out.
        for (int32_t i = 2; i <= form.mnuLevel2.UBound(); ++i)
            captions << form.mnuLevel2(i).Caption();
        return captions;
    }

    static QStringList prompts()
    {
        QStringList result;
        for (const auto& message : forms::testing::shownMessages())
            result << message.prompt;
        return result;
    }
};

} // namespace notestest
