#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QSyntaxHighlighter>
#include <vector>

// What the result box shows, with each control character written as the escape the text box
// reads, set apart by colour: no font draws them, and a NUL would end the text that screen
// readers get. Line feeds and tabs stay what they are; copying gives the escapes.
class ShownEscapes final : public QSyntaxHighlighter {
  public:
    struct Escape {
        qsizetype iStart;
        qsizetype iLength;
    };
    struct Text {
        QString sText;
        std::vector<Escape> escapes;  // in order
    };

    explicit ShownEscapes(QPlainTextEdit* box);

    // sText in the box, its control characters written as escapes.
    void Show(const QString& sText);

    static Text WithEscapes(const QString& sText);

  protected:
    void highlightBlock(const QString& sBlock) override;

  private:
    QPlainTextEdit* const box_;
    std::vector<Escape> escapes_;
};
