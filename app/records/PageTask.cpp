/*
 * Runs a page task's body; a closed window ends it silently, and anything that is neither
 * WindowClosed nor a std::exception leaves Run.
 */
#include "app/records/PageTask.h"

#include <exception>

#include "app/records/CallRecordTexts.h"
#include "app/shell/ProgressBar.h"
#include "util/StringOp.h"

namespace PageTask {

void Run(const std::function<void()>& body)
{
    try {
        body();
    } catch (const WindowClosed&) {
    } catch (const std::exception& failure) {
        // The exception's text is read as UTF-8.
        ProgressBar::GetInstance()->SetMessage(CallRecordText::kFailed +
                                               Util::Text::StringOp::FromUTF8(failure.what()));
    }
}

} // namespace PageTask
