/*
 * Derives the enlargement from the application font: 12 pt gives 1.33.
 */
#include "ui/twips.h"

#include <QFont>
#include <QGuiApplication>
#include <algorithm>

double Twips::TextScale() {
    constexpr double kQtDefaultPointSize = 9.0;
    return std::max(1.0, QGuiApplication::font().pointSizeF() / kQtDefaultPointSize);
}
