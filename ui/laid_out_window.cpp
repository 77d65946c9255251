/*
 * Sets the scaled font in the base constructor, before derived members exist.
 */
#include "ui/laid_out_window.h"

#include "ui/twips.h"

LaidOutWindow::LaidOutWindow(double dPointSize) {
    QFont scaled = font();
    scaled.setPointSizeF(dPointSize * Twips::TextScale());
    setFont(scaled);
}
