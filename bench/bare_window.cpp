// What the window's start is measured against: a bare Qt 6 window with the same controls in the
// same places, and nothing else (no module to load, no accessibility set-up, no own style).
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    const auto place = [&](QWidget* control, int x, int y, int w, int h) {
        control->setParent(&window);
        control->setGeometry(x, y, w, h);
    };
    place(new QPushButton(QStringLiteral("&Connect")), 8, 8, 97, 33);
    place(new QLabel(QStringLiteral("Remote Host-IP      Port")), 132, 0, 145, 25);
    place(new QLineEdit(QStringLiteral("localhost")), 128, 16, 81, 20);
    place(new QLineEdit(QStringLiteral("4321")), 216, 16, 57, 20);
    for (int y : {62, 150}) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        place(line, 0, y, 296, 4);
    }
    place(new QLabel(QStringLiteral("Te&xt to send")), 8, 72, 81, 17);
    place(new QLineEdit, 8, 88, 265, 25);
    place(new QCheckBox(QStringLiteral("&Append CRLF")), 8, 120, 105, 17);
    place(new QPushButton(QStringLiteral("&Send")), 192, 120, 73, 25);
    place(new QLabel(QStringLiteral("&Result")), 8, 160, 81, 17);
    auto* result = new QPlainTextEdit;
    result->setReadOnly(true);
    place(result, 8, 176, 273, 161);
    window.resize(287, 344);
    window.show();
    return QApplication::exec();
}
