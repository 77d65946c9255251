#pragma once

#include <QTranslator>
#include <memory>
#include <vector>

class QLocale;

// Puts the window into the language of locale, where there is a translation, for as long as it
// lives: Qt's own words (its menus, dialogs and buttons) from Qt's translations folder, and the
// window's own from the catalogue built into the module. In English, and where there is none,
// nothing changes.
class WindowTranslation {
  public:
    explicit WindowTranslation(const QLocale& locale);
    ~WindowTranslation();
    WindowTranslation(const WindowTranslation&) = delete;
    WindowTranslation& operator=(const WindowTranslation&) = delete;

  private:
    void Install(const QLocale& locale, const QString& sName, const QString& sFolder);

    std::vector<std::unique_ptr<QTranslator>> translators_;
};
