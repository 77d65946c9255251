#pragma once

#include <QString>

#include "ui/box_text.h"
#include "ui/transcript.h"

// How the transcript view shows its entries. Each has a heading: its local time (HH:MM:SS.mmm),
// then what happened; a send or a block received has its content under it as the text view or,
// with bHex, as the hex view shows a block. A connection begun stands out as a rule.
void AddEntry(BoxText& text, const Transcript::Entry& entry, bool bHex);

// The whole transcript as the view shows it, as the box copies text: what Save Transcript writes.
QString TranscriptAsText(const Transcript& transcript, bool bHex);

// The line that stands first once older entries were dropped to keep the bound; empty while none
// were.
QString DroppedLine(const Transcript& transcript);
