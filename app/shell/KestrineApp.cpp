/*
 * Runs the main dialog only once the single-instance lock is taken, and returns false either way.
 */
#include "app/shell/KestrineApp.h"

#include "app/shell/KestrineDlg.h"
#include "app/shell/SingleInstance.h"

bool CKestrineApp::InitInstance()
{
    if (!SingleInstance::TakeLock())
        return false;
    CKestrineDlg dialog;
    dialog.DoModal();
    return false;
}
