#include "app/slideshow/CQmTweener.h"
#include "app/slideshow/QXSineTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NamedEquation {
    const char* name;
    CQmTweener::CEquation* equation;
};

std::vector<NamedEquation> AllEquations() {
    return {{"Linear", CQmTweener::Linear()},
            {"Quadratic", CQmTweener::Quadratic()},
            {"Cubic", CQmTweener::Cubic()},
            {"Quartic", CQmTweener::Quartic()},
            {"Quintic", CQmTweener::Quintic()},
            {"Sinusoidal", CQmTweener::Sinusoidal()},
            {"Exponential", CQmTweener::Exponential()},
            {"Circular", CQmTweener::Circular()},
            {"Bounce", CQmTweener::Bounce()},
            {"Elastic", CQmTweener::Elastic()},
            {"Back", CQmTweener::Back()}};
}

float Ease(CQmTweener::CEquation* equation, int kind, float t, float b, float c, float d) {
    switch (kind) {
    case 0:
        return equation->EaseIn(t, b, c, d);
    case 1:
        return equation->EaseOut(t, b, c, d);
    default:
        return equation->EaseInOut(t, b, c, d);
    }
}

std::string Hex(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(value));
    return text;
}

// Ulps apart, for finite floats of either sign.
std::int64_t UlpDistance(float a, float b) {
    auto ordered = [](float x) {
        const auto bits = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(x));
        return bits < 0 ? INT32_MIN - bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Every equation, in, out and in-out, over a grid of times (both ends
// included) and a few start, change and duration triples, against the same
// formulas evaluated independently in numpy float32.
TEST(CQmTweenerEquations, MatchAnIndependentSinglePrecisionEvaluation) {
    struct Span {
        float b, c, d;
    };
    const Span spans[] = {
        {0.0f, 1.0f, 1.0f}, {0.0f, 255.0f, 2.0f}, {0.1f, -0.05f, 0.15f}, {7.0f, -3.5f, 0.7f}};
    struct Case {
        std::string name;
        CQmTweener::CEquation* equation;
        int kind;
        float t, b, c, d;
    };
    std::vector<Case> cases;
    for (const auto& [name, equation] : AllEquations())
        for (int kind = 0; kind < 3; ++kind)
            for (const Span& span : spans)
                for (int step = 0; step <= 40; ++step)
                    cases.push_back({name, equation, kind, span.d * static_cast<float>(step) / 40.0f, span.b,
                                     span.c, span.d});

    const auto folder = std::filesystem::temp_directory_path() / ("easing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream input(folder / "in.txt");
        for (const Case& c : cases)
            input << c.name << ' ' << c.kind << ' ' << Hex(c.t) << ' ' << Hex(c.b) << ' ' << Hex(c.c) << ' '
                  << Hex(c.d) << '\n';
    }
    const std::string script =
        std::string(GLIMMERBOX_SOURCE_DIR) + "/app/slideshow/testing/easing_reference.py";
    const std::string command = "/usr/bin/python3 '" + script + "' < '" + (folder / "in.txt").string() +
                                "' > '" + (folder / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream output(folder / "out.txt");
    std::vector<float> expected;
    for (std::string line; std::getline(output, line);)
        expected.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16))));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(expected.size(), cases.size());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const float ours = Ease(c.equation, c.kind, c.t, c.b, c.c, c.d);
        // Sines come from the table, which may differ from numpy's sine by
        // an ulp of an entry, and powers of two from the maths library, whose
        // single-precision power numpy may round an ulp apart; the products
        // carry that. The polynomial forms agree bit for bit.
        const std::string where = c.name + " kind " + std::to_string(c.kind) + " t " + std::to_string(c.t) +
                                  " b " + std::to_string(c.b) + " c " + std::to_string(c.c) + " d " +
                                  std::to_string(c.d);
        if (c.name == "Sinusoidal" || c.name == "Elastic")
            EXPECT_NEAR(ours, expected[i], 4e-7f * std::max(1.0f, std::fabs(c.c)) + 1e-6f) << where;
        else if (c.name == "Exponential")
            EXPECT_LE(UlpDistance(ours, expected[i]), 1) << where;
        else
            EXPECT_EQ(UlpDistance(ours, expected[i]), 0) << where << ": " << ours << " vs " << expected[i];
    }
}

TEST(CQmTweenerEquations, KnownValuesAndEnds) {
    EXPECT_FLOAT_EQ(CQmTweener::Cubic()->EaseOut(0.5f, 0, 1, 1), 0.875f);
    EXPECT_FLOAT_EQ(CQmTweener::Bounce()->EaseOut(0.5f, 0, 1, 1), 0.765625f);
    EXPECT_NEAR(CQmTweener::Back()->EaseIn(0.5f, 0, 1, 1), -0.0876975f, 1e-7f);
    EXPECT_FLOAT_EQ(CQmTweener::Quadratic()->EaseInOut(0.25f, 0, 1, 1), 0.125f);
    // No special case at the start: b + c / 1024.
    EXPECT_FLOAT_EQ(CQmTweener::Exponential()->EaseIn(0, 3, 1024, 1), 4.0f);
    EXPECT_EQ(CQmTweener::Elastic()->EaseOut(2.0f, 5, 10, 2.0f), 15.0f);
    EXPECT_EQ(CQmTweener::Elastic()->EaseOut(0.0f, 5, 10, 2.0f), 5.0f);
    for (float t : {0.0f, 0.3f, 0.9f})
        EXPECT_EQ(CQmTweener::Linear()->EaseOut(t, 1, 2, 1), CQmTweener::Linear()->EaseIn(t, 1, 2, 1));
}

TEST(CQmTweenerSineTable, OnePeriodInAThousandSteps) {
    const float* table = qxsine::SineTable();
    EXPECT_NEAR(table[250], 1.0f, 1e-6f);
    EXPECT_NEAR(table[500], 0.0f, 1e-6f);
    EXPECT_NEAR(table[750], -1.0f, 1e-6f);
    // Angles reduce into one period; an index that would be 1000 wraps to 0,
    // and a NaN angle reads entry 0 instead of anything outside the table.
    EXPECT_EQ(qxsine::TableSin(6.2831855f * 3 + 0.5f), qxsine::TableSin(0.5f));
    EXPECT_EQ(qxsine::TableSin(-0.0000001f), table[0]);
    EXPECT_EQ(qxsine::TableSin(std::nanf("")), table[0]);
}

// Writes down every finish notice, and can add a tween from inside one.
struct RecordingListener : CQmTweener::IListener {
    std::vector<CQmTweener::CTweenItem*> finished;
    std::function<void()> onFinished;
    void OnTweenFinished(CQmTweener::CTweenItem* item) override {
        finished.push_back(item);
        if (onFinished)
            onFinished();
    }
};

TEST(CQmTweener, StartsFromTheValueAtTheFirstStepAndEndsExactly) {
    CQmTweener tweener;
    float value = 0.0f;
    tweener.AddTween(CQmTweener::Linear(), CQmTweener::EASE_IN, 1.0f, &value, 10.0f);
    value = 7.0f; // what it holds at the first step counts, not at AddTween
    tweener.Advance(0.0f);
    EXPECT_EQ(value, 7.0f);
    value = 8.0f; // a step of 0 leaves elapsed at 0: the start is taken again
    tweener.Advance(0.5f);
    EXPECT_FLOAT_EQ(value, 9.0f);
    // A step far past the end writes the end value, not an overshoot.
    tweener.Advance(5.0f);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(tweener.TweenCount(), 0u);
}

TEST(CQmTweener, FinishedTweensAreToldOnceEvenWithTheListenerAddedTwice) {
    CQmTweener tweener;
    RecordingListener listener;
    tweener.AddListener(&listener);
    tweener.AddListener(&listener);
    float zero = 1.0f;
    float odd = 1.0f;
    tweener.AddTween(CQmTweener::Cubic(), CQmTweener::EASE_OUT, 0.0f, &zero, 4.0f);
    tweener.AddTween(CQmTweener::Cubic(), static_cast<CQmTweener::EEasing>(7), 0.2f, &odd, 4.0f);
    tweener.Advance(0.1f);
    // Duration 0 ends at the first step; an unknown easing writes nothing
    // until its end.
    EXPECT_EQ(zero, 4.0f);
    EXPECT_EQ(odd, 1.0f);
    EXPECT_EQ(listener.finished.size(), 1u);
    tweener.Advance(0.1f);
    EXPECT_EQ(odd, 4.0f);
    EXPECT_EQ(listener.finished.size(), 2u);
    tweener.Advance(0.1f);
    EXPECT_EQ(listener.finished.size(), 2u);
}

TEST(CQmTweener, ATweenAddedFromAFinishNoticeRunsToItsEnd) {
    CQmTweener tweener;
    RecordingListener listener;
    float value = 0.0f;
    listener.onFinished = [&] {
        if (listener.finished.size() == 1)
            tweener.AddTween(CQmTweener::Linear(), CQmTweener::EASE_IN, 0.2f, &value, 0.0f);
    };
    tweener.AddListener(&listener);
    tweener.AddTween(CQmTweener::Linear(), CQmTweener::EASE_IN, 0.2f, &value, 1.0f);
    for (int i = 0; i < 10; ++i)
        tweener.Advance(0.05f);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(listener.finished.size(), 2u);
    EXPECT_EQ(tweener.TweenCount(), 0u);
}

TEST(CQmTweener, DeletingItWithTweensRunningTellsNobody) {
    RecordingListener listener;
    float value = 0.0f;
    {
        CQmTweener tweener;
        tweener.AddListener(&listener);
        tweener.AddTween(CQmTweener::Linear(), CQmTweener::EASE_IN, 1.0f, &value, 10.0f);
        tweener.Advance(0.25f);
    }
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_TRUE(listener.finished.empty());
}

} // namespace
