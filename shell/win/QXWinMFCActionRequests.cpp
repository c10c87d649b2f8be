/*
 * Answers one-line text requests about the running program. AnswerActionRequest tries the fixed
 * words first, then the "run " prefix, and last hands the text to the layout requests of the
 * window stored by SetActionRequestFrame. It does not consult ActionRequestsWanted itself; that is
 * left to the caller.
 */
#include "shell/win/QXWinMFCActionRequests.h"

#include "app/album/IQXShowingPhotoItem.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/InstanceHandOver.h"
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/WindowLayoutRequests.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The trailing space belongs to the prefix: "run" without it is not taken as an action.
constexpr const char* kRun = "run ";

// Held weakly, so the requests never keep the window alive.
std::weak_ptr<platform::MainFrameWindow>& RequestFrame() {
    static std::weak_ptr<platform::MainFrameWindow> frame;
    return frame;
}

std::string ActiveViewAnswer() {
    std::string answer = "view";
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> view;
    if (GetViewService(views) != QXResult::Ok || !views || views->GetActiveView(view) != QXResult::Ok ||
        !view)
        return answer;
    // A failed name is left out without ending the answer, which can then read "view showing 3".
    std::wstring name;
    if (view->GetViewString(name) == QXResult::Ok)
        (answer += ' ') += ToUTF8(name);
    // The index is asked for only when the view says it is showing a photo; any failure drops the
    // whole suffix.
    bool showing = false;
    std::uint32_t index = 0;
    if (auto photo = std::dynamic_pointer_cast<IQXShowingPhotoItem>(view);
        photo && photo->HasShowingPhotoItem(showing) == QXResult::Ok && showing &&
        photo->GetShowingPhotoItemIndex(index) == QXResult::Ok)
        (answer += " showing ") += std::to_string(index);
    return answer;
}

std::string CaptionAnswer() {
    std::string answer = "caption";
    std::shared_ptr<IQXApplicationBarService> service;
    if (GetApplicationBarService(service) != QXResult::Ok)
        return answer;
    // Another kind of service, or a null one, gives a null cast and the bare "caption".
    auto bars = std::dynamic_pointer_cast<QXWinMFCApplicationBarService>(service);
    NavigationBarWnd* navigation = bars ? bars->NavigationBar() : nullptr;
    if (navigation && navigation->GetCaptionWnd())
        (answer += ' ') += ToUTF8(navigation->GetCaptionWnd()->GetText());
    return answer;
}

} // namespace

void SetActionRequestFrame(std::weak_ptr<platform::MainFrameWindow> frame) {
    RequestFrame() = std::move(frame);
}

bool ActionRequestsWanted() {
    const char* value = std::getenv(kQXActionRequestsVariable);
    // Only exactly "1" counts; an unset variable or "01" does not.
    return value && std::strcmp(value, "1") == 0;
}

std::string AnswerActionRequest(const std::string& request) {
    if (request == "view")
        return ActiveViewAnswer();
    if (request == "caption")
        return CaptionAnswer();
    if (request == "handover")
        return "handover " + DescribeInstanceHandOvers();
    if (request == "heap")
        return "heap " + std::to_string(GetProcessHeapInUse());
    // With position 0, rfind looks only at the start, so this is a prefix test. "run abc" passes
    // on "abc".
    if (request.rfind(kRun, 0) == 0) {
        const std::wstring text = ToWide(request.substr(std::strlen(kRun)));
        // "ok" says only that the action was run; success or failure is in the number.
        return "ok " + std::to_string(static_cast<int>(ExecuteAction(text.c_str())));
    }
    // The lock keeps the window alive for the call; an expired or unset frame falls through to
    // "unknown".
    if (auto frame = RequestFrame().lock()) {
        std::string answer = AnswerWindowLayoutRequest(*frame, request);
        if (!answer.empty())
            return answer;
    }
    return "unknown";
}
