#include "app/main/KestrineApp.h"

#include "app/main/KestrineDlg.h"
#include "app/shell/SingleInstance.h"

bool CKestrineApp::InitInstance()
{
    if (!SingleInstance::TakeLock())
        return false;
    CKestrineDlg dialog;
    dialog.DoModal();
    return false;
}
