#pragma once

// The result of every framework and application operation. Data travels
// through out-parameters; the return value is only the code. Callers test
// for Ok; every other value is a failure unless an operation says otherwise.
// A result cannot be dropped silently: a caller that does not look at it
// casts it to void and says why.
// clang-format off
enum class [[nodiscard]] QXResult : int {
    TokenExchangeRefused = -8,
    NotImplemented = -6,
    NotFound = -5,
    NotAvailable = -4,
    InvalidArgument = -3,
    Failed = -2,
    NullArgument = -1,
    False = 0,
    Ok = 1,
};
// clang-format on

constexpr int ToInt(QXResult r) {
    return static_cast<int>(r);
}
constexpr QXResult ToQXResult(int code) {
    return static_cast<QXResult>(code);
}
