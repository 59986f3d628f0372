// A plain Qt Widgets program that opens 100 stays-on-top tool windows with a text box each
// (multi-line, its vertical scroll bar always shown, as a note's text box is), at the places
// and sizes bench/windows.sh gives Vedivad's notes: what opening that many
// windows costs any Qt program on the same desktop. It opens them when Return is pressed in
// its first window, so that the script times both programs from the same kind of event.
//
//   qt-windows COUNT
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class Starter : public QWidget {
public:
    explicit Starter(int count)
        : m_count(count)
    {
        setWindowTitle("qt-windows");
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Return)
            return QWidget::keyPressEvent(event);
        // The places and sizes of bench/windows.sh's notes, in pixels (twips / 15).
        for (int i = 0; i < m_count; ++i) {
            auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowTitle(QString("note %1").arg(i + 1));
            auto* text = new QPlainTextEdit(QString("the text of note %1").arg(i + 1), window);
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(text);
            window->setGeometry((i % 10) * 100, (i / 10) * 60, 200, 133);
            window->show();
        }
    }

private:
    int m_count;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Starter starter(argc > 1 ? QString(argv[1]).toInt() : 100);
    starter.resize(200, 100);
    starter.show();
    return QApplication::exec();
}
