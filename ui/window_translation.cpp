/*
 * Loads up to two catalogues for one locale and lends each to the application while this object
 * lives.
 */
#include "ui/window_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

WindowTranslation::WindowTranslation(const QLocale& locale) {
    Install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Install(locale, QStringLiteral("kelvaro"), QStringLiteral(":/kelvaro/translations"));
}

WindowTranslation::~WindowTranslation() {
    for (const auto& translator : translators_) {
        // The application keeps only a plain pointer, so it lets go before the vector frees the
        // translator.
        QCoreApplication::removeTranslator(translator.get());
    }
}

void WindowTranslation::Install(const QLocale& locale, const QString& sName,
                                const QString& sFolder) {
    auto translator = std::make_unique<QTranslator>();
    // A catalogue that does not load is dropped here, so translators_ holds installed ones only.
    if (!translator->load(locale, sName, QStringLiteral("_"), sFolder)) return;
    QCoreApplication::installTranslator(translator.get());
    translators_.push_back(std::move(translator));
}
