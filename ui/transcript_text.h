#pragma once

#include <QString>

#include "ui/transcript.h"

// A transcript as the result box shows it, oldest first. Each send and each block received has a
// line with its local time (HH:MM:SS.mmm), its direction and its size, and its content under it
// as the text view or, with bHex, as the hex view shows a block; a notice is one line with its
// time. When older entries were dropped to keep the bound, the first line says how many.
QString TranscriptForTheBox(const Transcript& transcript, bool bHex);
