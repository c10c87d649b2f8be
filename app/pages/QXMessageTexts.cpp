/*
 * Finds and checks the JSON file that supplies a message page's texts. FindMessageTextsFile builds
 * a path from a language and a relative name without opening the file; ReadMessageTexts then loads
 * that path and checks its shape. Both work in local variables and assign the out parameter as the
 * last step, which is what leaves it untouched on failure.
 */
#include "app/pages/QXMessageTexts.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/view/QXTextTemplate.h"

#include <vector>

namespace {

// Whether the relative path stays below its folder: not absolute, no ".."
// component.
bool StaysInside(const std::wstring& relative) {
    if (relative.empty() || relative[0] == L'/')
        return false;
    std::vector<std::wstring> components;
    SplitString(relative, L'/', components);
    // Whole components are compared, so "a/../b.json" is refused while "a..b/c.json" passes.
    for (const auto& component : components) {
        if (component == L"..")
            return false;
    }
    return true;
}

} // namespace

bool FindMessageTextsFile(const std::wstring& messageText, const std::wstring& language, LQXPath& file) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    if (!StaysInside(messageText) || !StaysInside(language) ||
        GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirLocales, path, false) != QXResult::Ok)
        return false;
    if (!path.Append(language) || !path.Append(L"templates") || !path.Append(messageText) ||
        !path.ReplaceExtension(L"json"))
        return false;
    file = path;
    return true;
}

bool ReadMessageTexts(const LQXPath& file, std::wstring& json) {
    std::wstring text;
    auto document = std::make_shared<QXJSONDocument>();
    if (!ReadTemplateTextFile(file, text) || !ParseJSONText(text, document) || !document->IsObject())
        return false;
    // Both members are optional: {} is accepted, {"title": 5} is not. Other members are not looked
    // at.
    const auto title = document->FindMember(L"title");
    const auto texts = document->FindMember(L"texts");
    if ((title != document->MemberEnd() && !title->value.IsString()) ||
        (texts != document->MemberEnd() && !texts->value.IsObject()))
        return false;
    json = text;
    return true;
}
