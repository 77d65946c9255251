/*
 * Asks for a path, then writes the transcript there and reports the outcome. Save runs the dialog
 * and hands the path to SaveTo, which gets from Write either success or the reason for the
 * failure.
 */
#include "ui/transcript_saving.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include "ui/focus_back.h"
#include "ui/notices.h"
#include "ui/transcript_text.h"
#include "ui/window_words.h"

namespace {

// Why a file could not be written, in the system's words.
bool Write(const QString& sPath, const QByteArray& bytes, QString& sWhy) {
    QSaveFile file(sPath);
    // QSaveFile replaces the target only on commit, so a failed open or short write, which skips
    // the commit, leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        sWhy = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

void TranscriptSaving::Save(const Transcript& transcript, bool bHex) const {
    QFileDialog dialog(&window, WindowWords::tr("Save Transcript"), QString(),
                       WindowWords::tr("Text (*.txt);;All files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: notes becomes notes.txt.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("transcript.txt"));
    const int iResult = dialog.exec();
    // Done before the return below, so that a cancelled dialog is covered too.
    GiveTheFocusBack(window, focusBack);
    if (iResult != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveTo(dialog.selectedFiles().first(), transcript, bHex);
}

void TranscriptSaving::SaveTo(const QString& sPath, const Transcript& transcript, bool bHex) const {
    const QString sName = QFileInfo(sPath).fileName();
    QString sWhy;
    // The text is made only now, so entries recorded while the dialog was open are included.
    if (Write(sPath, TranscriptAsText(transcript, bHex).toUtf8(), sWhy)) {
        say(MakeNotice(NoticeKind::kTranscriptSaved, {.sText = sName}).sWords);
    } else {
        QMessageBox::warning(
            &window, WindowWords::tr("Save Transcript"),
            MakeNotice(NoticeKind::kTranscriptNotSaved, {.sText = sName, .sReason = sWhy}).sWords);
        GiveTheFocusBack(window, focusBack);
    }
}
