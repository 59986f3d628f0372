/*
 * Converts dates between three text forms. DateText gives the display form m/d/yyyy with a 12-hour
 * time. ParseDateText reads m/d/yyyy or yyyy-mm-dd with an optional time, through the DateReader
 * cursor and readTime. StoredDateText and ParseStoredDate write and read the fixed stored form,
 * checking each field by position. No state is kept between calls.
 */
#include "data/JetDate.h"

namespace data {

namespace {

// A cursor over the text of a date; each read returns false when the text does not fit.
class DateReader {
public:
    // Trimmed, so surrounding whitespace never reaches the reader, and positions count from the
    // trimmed text.
    explicit DateReader(QStringView text)
        : m_text(text.trimmed())
    {
    }

    bool atEnd() const { return m_pos == m_text.size(); }
    qsizetype pos() const { return m_pos; }
    bool peek(QChar c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    bool skip(QChar c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }
    void skipSpaces()
    {
        while (peek(u' '))
            ++m_pos;
    }
    // A number of minDigits to maxDigits digits.
    bool number(int minDigits, int maxDigits, int& value)
    {
        int digits = 0;
        value = 0;
        // Only ASCII digits count, at most maxDigits of them. A digit right after them fails the
        // read rather than being left over, so "12345" read as 1 to 4 digits fails.
        while (m_pos < m_text.size() && digits < maxDigits && m_text[m_pos].isDigit()
               && m_text[m_pos].unicode() < 128) {
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
            ++digits;
        }
        return digits >= minDigits && !(m_pos < m_text.size() && m_text[m_pos].isDigit());
    }
    // "AM" or "PM", any case: 0 for AM, 12 for PM, -1 for neither.
    int meridiem()
    {
        const QStringView rest = m_text.mid(m_pos);
        for (const auto& [word, offset] : {std::pair{u"AM", 0}, std::pair{u"PM", 12}}) {
            // The rest of the text must be exactly the word: "PM" and "pm" fit, "PM." does not.
            if (rest.compare(QStringView(word), Qt::CaseInsensitive) == 0) {
                m_pos = m_text.size();
                return offset;
            }
        }
        return -1;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

bool readTime(DateReader& reader, QTime& time)
{
    int hour = 0, minute = 0, second = 0;
    if (!reader.number(1, 2, hour) || !reader.skip(u':') || !reader.number(2, 2, minute))
        return false;
    if (reader.skip(u':') && !reader.number(2, 2, second))
        return false;
    reader.skipSpaces();
    if (!reader.atEnd()) {
        const int offset = reader.meridiem();
        if (offset < 0 || hour < 1 || hour > 12)
            return false;
        // The 12-hour form needs an hour from 1 to 12: "12:30 AM" gives 0:30, "12:30 PM" gives
        // 12:30 and "1:05 PM" gives 13:05.
        hour = hour % 12 + offset;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = QTime(hour, minute, second);
    return true;
}

} // namespace

QString DateText(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString text = QString::asprintf("%d/%d/%d", d.month(), d.day(), d.year());
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
        // Hour 0 shows as 12 AM and hour 13 as 1 PM; the time is left off only at exactly
        // midnight.
        const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        text += QString::asprintf(" %d:%02d:%02d %s", hour12, t.minute(), t.second(), t.hour() < 12 ? "AM" : "PM");
    }
    return text;
}

std::optional<QDateTime> ParseDateText(QStringView text)
{
    DateReader reader(text);
    int a = 0, b = 0, c = 0;
    QDate date;
    if (!reader.number(1, 4, a))
        return std::nullopt;
    if (reader.skip(u'/')) { // m/d/yyyy
        if (!reader.number(1, 2, b) || !reader.skip(u'/') || !reader.number(4, 4, c))
            return std::nullopt;
        date = QDate(c, a, b);
    } else if (reader.pos() == 4 && reader.skip(u'-')) { // yyyy-mm-dd
        if (!reader.number(1, 2, b) || !reader.skip(u'-') || !reader.number(1, 2, c))
            return std::nullopt;
        date = QDate(a, b, c);
    } else {
        return std::nullopt;
    }
    // Catches a month above 12 or a day the month lacks, whichever order the fields came in.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    // A time may follow after spaces; without one the date stands at midnight.
    if (!reader.atEnd()) {
        reader.skipSpaces();
        if (!readTime(reader, time))
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString StoredDateText(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

std::optional<QDateTime> ParseStoredDate(const char* text, qsizetype size)
{
    // Fixed positions of "YYYY-MM-DD HH:MM:SS".
    if (size != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // Digits only, so a sign or a space inside a field refuses the text.
    const auto field = [text](int at, int length, int& value) {
        value = 0;
        for (int i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h) || !field(14, 2, mi)
        || !field(17, 2, s))
        return std::nullopt;
    const QDate date(y, mo, d);
    // Out-of-range parts refuse the text rather than roll over, so 24:00:00 gives nothing.
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return QDateTime(date, QTime(h, mi, s));
}

} // namespace data
