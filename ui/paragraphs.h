#pragma once

#include <QString>

// Text for the result box, which lays out a paragraph whole but has to create every one: its
// lines are joined into paragraphs of 16 by line separators (U+2028), which the box shows and
// copies as line breaks, so that long text of short lines shows many times faster.
QString InParagraphsOf16Lines(QString text);
