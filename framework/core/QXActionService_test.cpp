/*
 * Checks the action registry, the splitting of action texts and the free functions that reach the
 * registry through the service manager. The fixture's own service object is used directly and is
 * never registered, so those tests see the registry alone. Tests that need the registered route
 * add a separate service to the process-wide manager, which TearDown empties again.
 */
#include "framework/core/QXActionService.h"

#include "framework/core/QXActionText.h"
#include "framework/core/QXServiceManager.h"

#include <gtest/gtest.h>

namespace {

// Counts its Execute calls, so a test can tell whether a request reached the action. Nothing but
// Execute is overridden, which leaves the defaults of QXAction open to testing.
class CountingAction : public QXAction {
public:
    explicit CountingAction(const wchar_t* name) : QXAction(name, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring&) override {
        ++runs;
        return QXResult::Ok;
    }
    int runs = 0;
};

TEST(QXActionDefaults, NotCheckedButEnabled) {
    CountingAction action(L"Any");
    bool checked = true;
    // The out value starts as the opposite of what a cleared answer would be, so a write by
    // IsChecked would show. The same trick is used with enabled below.
    EXPECT_EQ(action.IsChecked(L"", checked), QXResult::NotImplemented);
    EXPECT_TRUE(checked); // left untouched
    bool enabled = false;
    EXPECT_EQ(action.IsEnabled(L"x", enabled), QXResult::Ok);
    EXPECT_TRUE(enabled);
    std::wstring name, owner;
    EXPECT_EQ(action.GetName(name), QXResult::Ok);
    EXPECT_EQ(action.GetOwnerName(owner), QXResult::Ok);
    EXPECT_EQ(name, L"Any");
    EXPECT_EQ(owner, L"Vantile");
}

TEST(ParseActionStringTest, NullTextChangesNothing) {
    std::wstring name = L"n", arguments = L"a";
    EXPECT_FALSE(ParseActionString(static_cast<const wchar_t*>(nullptr), name, arguments));
    EXPECT_EQ(name, L"n");
    EXPECT_EQ(arguments, L"a");
}

TEST(ParseActionStringTest, WithoutParenthesesTheArgumentsAreLeftAsPassed) {
    std::wstring name, arguments = L"kept";
    // The last character is c and not a closing parenthesis, so the text is not split although it
    // holds a pair of them.
    EXPECT_TRUE(ParseActionString(L"A(b)c", name, arguments));
    EXPECT_EQ(name, L"A(b)c");
    EXPECT_EQ(arguments, L"kept");
}

TEST(ParseActionStringTest, TextMayBeOneOfTheOutStrings) {
    std::wstring name = L"Show(a|b)", arguments;
    // The text is a view of name, so both parts must be copied before name is overwritten. In the
    // second call a|b has no final parenthesis: it becomes the whole name, and arguments keeps its
    // value.
    ParseActionString(std::wstring_view(name), name, arguments);
    EXPECT_EQ(name, L"Show");
    EXPECT_EQ(arguments, L"a|b");
    ParseActionString(std::wstring_view(arguments), name, arguments);
    EXPECT_EQ(name, L"a|b");
    EXPECT_EQ(arguments, L"a|b");
}

class QXActionServiceTest : public ::testing::Test {
protected:
    // The service manager outlives a single test, so whatever a test registered must be terminated
    // here or the next test would find it.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }
    QXActionService service;
};

TEST_F(QXActionServiceTest, SecondRegistrationOfANameIsRefusedAndTheFirstStays) {
    auto first = std::make_shared<CountingAction>(L"ShowView");
    auto second = std::make_shared<CountingAction>(L"ShowView");
    EXPECT_EQ(service.RegisterAction(first), QXResult::Ok);
    EXPECT_EQ(service.RegisterAction(second), QXResult::NotAvailable);
    // Even the same object is refused the second time: the name decides, not the pointer.
    EXPECT_EQ(service.RegisterAction(first), QXResult::NotAvailable);
    EXPECT_EQ(service.RegisterAction(nullptr), QXResult::NullArgument);

    std::shared_ptr<IQXAction> found;
    EXPECT_EQ(service.FindAction(L"ShowView(Home)", found), QXResult::Ok);
    EXPECT_EQ(found, first);
    // Names are case-sensitive: a differently cased name is a new action.
    EXPECT_EQ(service.RegisterAction(std::make_shared<CountingAction>(L"showview")), QXResult::Ok);
}

TEST_F(QXActionServiceTest, LookupsSplitTheTextAndLeaveTheOutActionWhenNotFound) {
    auto action = std::make_shared<CountingAction>(L"ShowView");
    EXPECT_EQ(service.RegisterAction(action), QXResult::Ok);

    std::shared_ptr<IQXAction> found;
    std::wstring arguments = L"stale";
    EXPECT_EQ(service.FindActionAndArguments(L"ShowView(PhotoAlbum|dropbox|1234)", found, arguments),
              QXResult::Ok);
    EXPECT_EQ(found, action);
    EXPECT_EQ(arguments, L"PhotoAlbum|dropbox|1234");
    // Set again to show that a text without arguments empties the string through the service,
    // whereas ParseActionString alone would leave it as passed.
    arguments = L"stale";
    EXPECT_EQ(service.FindActionAndArguments(L"ShowView", found, arguments), QXResult::Ok);
    EXPECT_EQ(arguments, L"");

    auto sentinel = std::make_shared<CountingAction>(L"Sentinel");
    found = sentinel;
    EXPECT_EQ(service.FindActionAndArguments(L"Unknown(1)", found, arguments), QXResult::NotFound);
    EXPECT_EQ(found, sentinel);
    EXPECT_EQ(arguments, L"1");
    // (x) splits into an empty name and the argument x, and no action is registered under the
    // empty name.
    EXPECT_EQ(service.FindAction(L"(x)", found), QXResult::NotFound);
    EXPECT_EQ(found, sentinel);

    EXPECT_EQ(service.FindAction(nullptr, found), QXResult::NullArgument);
    EXPECT_EQ(service.FindActionAndArguments(nullptr, found, arguments), QXResult::NullArgument);
    EXPECT_EQ(service.ExecuteAction(nullptr, false), QXResult::NullArgument);
}

TEST_F(QXActionServiceTest, ExecuteNeedsTheMessageCallbackService) {
    auto action = std::make_shared<CountingAction>(L"NoAction");
    EXPECT_EQ(service.RegisterAction(action), QXResult::Ok);
    // The action is found first and the missing message service is noticed after that, hence
    // NotAvailable. The unknown name on the next line fails earlier, at the look-up, hence
    // NotFound.
    EXPECT_EQ(service.ExecuteAction(L"NoAction", false), QXResult::NotAvailable);
    EXPECT_EQ(service.ExecuteAction(L"Missing", false), QXResult::NotFound);
    EXPECT_EQ(action->runs, 0);
}

TEST_F(QXActionServiceTest, ConvenienceFunctionsNeedTheRegisteredService) {
    auto action = std::make_shared<CountingAction>(L"NoAction");
    // These functions do not see the fixture's service; they ask the service manager, which has no
    // action service yet.
    EXPECT_EQ(AddAction(action), QXResult::NotAvailable);
    EXPECT_EQ(ExecuteAction(L"NoAction"), QXResult::NotAvailable);
    EXPECT_EQ(ExecuteActionAsync(L"NoAction"), QXResult::NotAvailable);

    EXPECT_EQ(GetServiceManager().RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
              QXResult::Ok);
    std::shared_ptr<IQXActionService> registered;
    ASSERT_EQ(GetActionService(registered), QXResult::Ok);
    EXPECT_EQ(AddAction(action), QXResult::Ok);
    EXPECT_EQ(AddAction(action), QXResult::NotAvailable);
    std::shared_ptr<IQXAction> found;
    // NoAction() splits into the name NoAction and an empty argument text, so it finds the same
    // action as NoAction would.
    EXPECT_EQ(registered->FindAction(L"NoAction()", found), QXResult::Ok);
    EXPECT_EQ(found, action);
}

} // namespace
