/*
 * Starts the program: it stops at once if the single-instance lock is held elsewhere, otherwise it
 * installs Qt's Chinese texts and runs the main dialog modally.
 */
#include "app/main/KestrineApp.h"

#include "app/main/KestrineDlg.h"
#include "app/main/QtTranslations.h"
#include "app/shell/SingleInstance.h"

bool CKestrineApp::InitInstance()
{
    if (!SingleInstance::TakeLock())
        return false;
    LoadQtTranslations();
    CKestrineDlg dialog;
    dialog.DoModal();
    return false;
}
