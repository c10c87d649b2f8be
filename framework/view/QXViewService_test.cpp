// The order of the view service's notices, as one table: each row builds a
// stack, runs one operation and compares everything the views, the builders,
// the application bar and the listeners saw, in order, with the result and
// the stack left behind. Every row also checks (at the end of its world)
// that each created view was destroyed exactly once and none outlived the
// service.

#include "framework/view/testing/ViewServiceWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using viewtest::Log;
using viewtest::ViewServiceWorld;

// One row of the table. FollowTheTable gives each row a fresh world, runs setup, clears the log,
// runs the operation, and then compares the result, the full log, the stack and, unless left
// empty, the state of the bars. Helper functions below build the expected log from recurring
// sequences such as a retirement or an announced activation, so a change to one sequence is made
// in one place and affects every row that uses it.
struct NoticeCase {
    const char* name;
    std::function<void(ViewServiceWorld&)> setup;
    std::function<QXResult(ViewServiceWorld&)> run;
    QXResult result;
    Log notices;
    std::vector<std::string> stack; // active view first; '-' marks a purged entry
    std::string bars;               // what the bars show after the run; empty: not looked at (a
                                    // view that failed to come up leaves them stale)
};

// Shows the views in order, the first becoming the root.
void ShowAll(ViewServiceWorld& w, std::initializer_list<const char*> names) {
    // A failed ASSERT leaves this function but not its caller. The table test therefore checks for
    // a fatal failure after running the setup.
    for (const char* name : names)
        ASSERT_EQ(w.Show(name), QXResult::Ok) << name;
}

// Shows `name` while free memory is short, which purges every view first.
void ShowPurging(ViewServiceWorld& w, const char* name) {
    // The flag is put back after the call so that later shows in the same setup do not purge
    // again. Showing A this way and then B normally gives B, A and a purged root, not two purged
    // entries.
    w.lowMemory = true;
    ASSERT_EQ(w.Show(name), QXResult::Ok) << name;
    w.lowMemory = false;
}

QXResult Previous(ViewServiceWorld& w) {
    return w.service->PreviousView();
}
QXResult ReturnRoot(ViewServiceWorld& w) {
    return w.service->ReturnRootView();
}
// The closure keeps the bare pointer, not a copy of the text. That is enough for string literals,
// which live as long as the program; a temporary string would leave it dangling.
std::function<QXResult(ViewServiceWorld&)> Show(const char* name) {
    return [name](ViewServiceWorld& w) { return w.Show(name); };
}
// The parameters are empty, which is why the expected build line is "Build(X)" with nothing after
// the name.
std::function<QXResult(ViewServiceWorld&)> Replace(const char* name) {
    return [name](ViewServiceWorld& w) { return w.service->ReplaceActiveView(viewtest::W(name), L""); };
}

// Joins partial logs in the given order into one flat log, which is what a row compares. The order
// of the parts is thus part of the expectation.
Log Join(std::initializer_list<Log> parts) {
    Log log;
    for (const auto& part : parts)
        log.insert(log.end(), part.begin(), part.end());
    return log;
}

// The full retirement of a popped or purged view.
Log Retired(const std::string& v) {
    // Hiding and deactivating are announced after the view has done them, but "Destroying" comes
    // before Destroy, so listeners hear of it while the view has not yet been destroyed.
    return {v + ".Hide",
            "Hidden(" + v + ")",
            v + ".Deactivate",
            "Deactivated(" + v + ")",
            "Destroying(" + v + ")",
            v + ".Destroy"};
}
// An announced activation with the view's caption.
Log Announced(const std::string& v, const std::string& caption) {
    // The view is activated before it is shown, and each step is followed by its notice. Bars and
    // caption come last, so a view that fails to activate changes neither.
    return {v + ".Activate", "Activated(" + v + ")",    v + ".Show", "Shown(" + v + ")",
            "Bars(on)",      "Caption(" + caption + ")"};
}
// A silent activation: the listeners hear only the caption.
Log Silent(const std::string& v, const std::string& caption) {
    // Used for views that come up just briefly in the middle of a larger operation. Bars and
    // caption are still updated; what is missing is the "Activated" and "Shown" notices.
    return {v + ".Activate", v + ".Show", "Bars(on)", "Caption(" + caption + ")"};
}
// A view already built, created and announced.
Log Stacked(const std::string& v) {
    // The caption is empty because a new entry has none yet. The "Created" notice belongs to this
    // path alone: a rebuilt view logs its Create without it.
    Log log{v + ".Create", "Created(" + v + ")"};
    for (auto& line : Announced(v, ""))
        log.push_back(line);
    return log;
}
// A new view built, created and announced.
Log Pushed(const std::string& v) {
    return Join({{"Build(" + v + ")"}, Stacked(v)});
}
// The first four lines of a retirement. The covered view stays on the stack and is not destroyed,
// so it can come back without being built again.
Log Hidden(const std::string& v) {
    return {v + ".Hide", "Hidden(" + v + ")", v + ".Deactivate", "Deactivated(" + v + ")"};
}

// "Nobody" is missing from this list, which is what makes it the name without a builder in the
// rows below.
const std::vector<std::string> kBuilders = {"R", "P", "N",       "A",         "B",
                                            "C", "X", "Failing", "BadCreate", "BadActivate"};

std::vector<NoticeCase> Cases() {
    // P's stored caption "p" differs from the empty one of a new view, so the logs show whether
    // the entry's own caption was restored.
    auto withP = [](ViewServiceWorld& w) {
        ShowAll(w, {"P"});
        w.StoreCaption("P", "p");
    };
    // The smaller setups are captured by value because the rows are returned and run after the
    // local lambdas of this function are gone.
    auto nOverP = [withP](ViewServiceWorld& w) {
        withP(w);
        ShowAll(w, {"N"});
    };
    auto nOverPurgedP = [withP](ViewServiceWorld& w) {
        withP(w);
        ShowPurging(w, "N");
    };
    // The expected logs share one rule: the view that takes over comes up before the old one goes
    // down, so N is pushed before P is hidden, and P is announced before N is retired. A
    // replacement builds X before touching N, which is why a failing builder leaves N in place. It
    // then uncovers P silently, unless P is purged; rebuilding P would be wasted, as X covers it
    // at once.
    return {
        {"ShowView N over P",
         withP,
         Show("N"),
         QXResult::Ok,
         Join({Pushed("N"), Hidden("P")}),
         {"N", "P"},
         "on: N.Act"},
        {"PreviousView pops N and shows P",
         nOverP,
         Previous,
         QXResult::Ok,
         Join({Announced("P", "p"), Retired("N")}),
         {"P"},
         "on: P.Act"},
        {"PreviousView rebuilds a purged P",
         nOverPurgedP,
         Previous,
         QXResult::Ok,
         Join({{"Build(P)", "P.Create"}, Announced("P", "p"), Retired("N")}),
         {"P"},
         "on: P.Act"},
        {"ReplaceActiveView swaps N for X over P",
         nOverP,
         Replace("X"),
         QXResult::Ok,
         Join({{"Build(X)", "Replacing(N)"},
               Silent("P", "p"),
               Retired("N"),
               Stacked("X"),
               Hidden("P"),
               {"Replaced()"}}),
         {"X", "P"},
         "on: X.Act"},
        {"ReplaceActiveView over a purged P leaves it purged",
         nOverPurgedP,
         Replace("X"),
         QXResult::Ok,
         Join({{"Build(X)", "Replacing(N)"}, Retired("N"), Stacked("X"), {"Replaced()"}}),
         {"X", "-P"},
         "on: X.Act"},
        {"ReturnRootView pops C, B and A with silent steps",
         [](ViewServiceWorld& w) {
             // The stack becomes C, B, A, R, so the return takes three pops. B and A come up
             // silently as intermediate steps, and R alone is announced, with its caption "r".
             ShowAll(w, {"R"});
             w.StoreCaption("R", "r");
             ShowAll(w, {"A", "B", "C"});
         },
         ReturnRoot,
         QXResult::Ok,
         Join({Silent("B", ""), Retired("C"), Silent("A", ""), Retired("B"), Announced("R", "r"),
               Retired("A")}),
         {"R"},
         "on: R.Act"},
        {"ReturnRootView rebuilds a purged root",
         [](ViewServiceWorld& w) {
             // Only A is shown with memory short, so R is purged while A stays alive beneath B.
             // The first pop reactivates A, the second has to rebuild R, and A is retired only
             // after R is up.
             ShowAll(w, {"R"});
             w.StoreCaption("R", "r");
             ShowPurging(w, "A");
             ShowAll(w, {"B"});
         },
         ReturnRoot,
         QXResult::Ok,
         Join({Silent("A", ""), Retired("B"), {"Build(R)", "R.Create"}, Announced("R", "r"), Retired("A")}),
         {"R"},
         "on: R.Act"},
        {"PurgeViews destroys every view from the top and keeps the entries",
         [](ViewServiceWorld& w) {
             // Nothing is activated between the two retirements, so R is hidden and destroyed
             // without coming up. The bars are not told either and still show P's buttons
             // afterwards.
             ShowAll(w, {"R", "P"});
         },
         [](ViewServiceWorld& w) { return w.service->PurgeViews(); },
         QXResult::Ok,
         Join({Retired("P"), Retired("R")}),
         {"-P", "-R"},
         "on: P.Act"},
        {"ShowView with free memory short purges, then builds",
         [](ViewServiceWorld& w) {
             // Memory becomes short after both views are up, so the purge falls into the measured
             // run. P is already gone when N is pushed, hence no hiding of P at the end of the
             // log.
             ShowAll(w, {"R", "P"});
             w.lowMemory = true;
         },
         Show("N"),
         QXResult::Ok,
         Join({Retired("P"), Retired("R"), Pushed("N")}),
         {"N", "-P", "-R"},
         "on: N.Act"},
        {"ShowView of a name without a builder does nothing",
         withP,
         Show("Nobody"),
         QXResult::False,
         {},
         {"P"},
         "on: P.Act"},
        {"ShowView whose builder fails leaves the stack",
         withP,
         Show("Failing"),
         QXResult::InvalidArgument,
         {"Build(Failing)"},
         {"P"},
         "on: P.Act"},
        {"ShowView whose builder fails after a purge brings the active view back",
         [withP](ViewServiceWorld& w) {
             // The purge has destroyed both views by the time the builder fails. Without the
             // rebuild the user would be left with no view at all. Just the active P is rebuilt, R
             // stays purged, and the caller still gets the builder's error rather than the Ok of
             // the rebuild.
             ShowAll(w, {"R"});
             withP(w);
             w.lowMemory = true;
         },
         Show("Failing"),
         QXResult::InvalidArgument,
         Join({Retired("P"), Retired("R"), {"Build(Failing)", "Build(P)", "P.Create"}, Announced("P", "p")}),
         {"P", "-R"},
         "on: P.Act"},
        {"ShowView whose view fails to create is not stacked",
         withP,
         Show("BadCreate"),
         QXResult::Failed,
         {"Build(BadCreate)", "BadCreate.Create"},
         {"P"},
         "on: P.Act"},
        {"ShowView whose view fails to create after a purge brings the active view back",
         [withP](ViewServiceWorld& w) {
             // Here the builder succeeds and the view's Create fails, which is found out one step
             // later. The outcome is the same: P is rebuilt and announced, and the result remains
             // Failed.
             withP(w);
             w.lowMemory = true;
         },
         Show("BadCreate"),
         QXResult::Failed,
         Join({Retired("P"),
               {"Build(BadCreate)", "BadCreate.Create", "Build(P)", "P.Create"},
               Announced("P", "p")}),
         {"P"},
         "on: P.Act"},
        {"ShowView whose view fails to activate stays stacked over a shown P",
         withP,
         Show("BadActivate"),
         QXResult::Ok,
         {"Build(BadActivate)", "BadActivate.Create", "Created(BadActivate)", "BadActivate.Activate"},
         {"BadActivate", "P"},
         "on: P.Act"},
        {"PreviousView whose view below fails to activate still ends the popped view",
         [nOverP](ViewServiceWorld& w) {
             // P must activate normally during setup, so its configuration is changed afterwards.
             // The pop stops at P.Activate without notices or a Show, yet N is fully retired and P
             // keeps its view on the stack.
             nOverP(w);
             w.ViewOf("P").config.activate = QXResult::Failed;
         },
         Previous,
         QXResult::Failed,
         Join({{"P.Activate"}, Retired("N")}),
         {"P"},
         ""},
        {"PreviousView whose purged view below cannot be rebuilt still ends the popped view",
         [nOverPurgedP](ViewServiceWorld& w) {
             // The builder is made to fail after it has built P once, so the failure hits the
             // rebuild. N is retired at once and PreviousView returns the builder's error.
             nOverPurgedP(w);
             w.builders["P"]->result = QXResult::InvalidArgument;
         },
         Previous,
         QXResult::InvalidArgument,
         Join({{"Build(P)"}, Retired("N")}),
         {"-P"},
         ""},
        {"PreviousView whose rebuilt view fails to create leaves the entry purged",
         [nOverPurgedP](ViewServiceWorld& w) {
             // The new setting applies to the next view the builder makes. Unlike a failing
             // builder, a failing Create does not show in the result: PreviousView answers Ok, and
             // the sign of the failure is the entry left as "-P".
             nOverPurgedP(w);
             w.builders["P"]->viewConfig.create = QXResult::Failed;
         },
         Previous,
         QXResult::Ok,
         Join({{"Build(P)", "P.Create"}, Retired("N")}),
         {"-P"},
         ""},
        // A refused replacement is not announced: the bars keep N's buttons.
        {"ReplaceActiveView by a failing builder reports the failure and leaves N and its bars",
         nOverP,
         Replace("Failing"),
         QXResult::InvalidArgument,
         {"Build(Failing)"},
         {"N", "P"},
         "on: N.Act"},
        {"ReplaceActiveView by a name without a builder leaves N and its bars",
         nOverP,
         Replace("Nobody"),
         QXResult::False,
         {},
         {"N", "P"},
         "on: N.Act"},
        {"ReplaceActiveView at the root leaves it and its bars",
         withP,
         Replace("X"),
         QXResult::False,
         {},
         {"P"},
         "on: P.Act"},
        {"PreviousView at the root does nothing", withP, Previous, QXResult::False, {}, {"P"}, "on: P.Act"},
        {"ReturnRootView at the root does nothing", withP, ReturnRoot, QXResult::Ok, {}, {"P"}, "on: P.Act"},
    };
}

TEST(QXViewServiceNotices, FollowTheTable) {
    for (const auto& row : Cases()) {
        SCOPED_TRACE(row.name);
        ViewServiceWorld world(kBuilders);
        // The three names fail at successive stages. Failing yields no view; BadCreate yields one
        // that is never stacked; BadActivate is created and stacked but not shown, so ShowView
        // answers Ok and P stays visible beneath it.
        world.builders["Failing"]->result = QXResult::InvalidArgument;
        world.builders["BadCreate"]->viewConfig.create = QXResult::Failed;
        world.builders["BadActivate"]->viewConfig.activate = QXResult::Failed;
        row.setup(world);
        // A fatal failure marks the whole test, not the row. After one broken setup the later rows
        // run their setup and are then skipped here too.
        if (::testing::Test::HasFatalFailure())
            continue;
        world.log.clear();
        EXPECT_EQ(row.run(world), row.result);
        EXPECT_EQ(world.log, row.notices);
        EXPECT_EQ(world.Stack(), row.stack);
        if (!row.bars.empty()) {
            EXPECT_EQ(world.bars->State(), row.bars);
        }
    }
}

// A replacement refused before it starts leaves the bars exactly as they
// were, and the view below still brings its own buttons when it comes back.
TEST(QXViewServiceNotices, ARefusedReplacementLeavesTheBars) {
    struct Refusal {
        const char* name;
        const char* replacement;
        QXResult result;
    };
    const Refusal refusals[] = {
        {"a builder that refuses its arguments", "Failing", QXResult::InvalidArgument},
        {"a name without a builder", "Nobody", QXResult::False},
    };
    // Each refusal gets its own world, so the steps after it start from the same stack of N over
    // R.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        ViewServiceWorld world(kBuilders);
        world.builders["Failing"]->result = QXResult::InvalidArgument;
        // Two views are needed: at the root a replacement is refused with False whatever its name,
        // which would hide the case tested here.
        ShowAll(world, {"R", "N"});
        ASSERT_EQ(world.bars->State(), "on: N.Act");
        EXPECT_EQ(Replace(refusal.replacement)(world), refusal.result);
        EXPECT_EQ(world.bars->State(), "on: N.Act");
        // Going back and then showing P checks that the refusal left no half-finished state
        // behind: the bars take R's buttons and then P's.
        EXPECT_EQ(Previous(world), QXResult::Ok);
        EXPECT_EQ(world.bars->State(), "on: R.Act");
        EXPECT_EQ(Show("P")(world), QXResult::Ok);
        EXPECT_EQ(world.bars->State(), "on: P.Act");
    }
}

} // namespace
