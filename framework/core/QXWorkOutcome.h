#pragma once

// How bounded work on outside data ended: Done, Failed (the data
// gave nothing: unreadable, refused or past a bound) or Stopped (its work was
// stopped from outside: nothing is known of the data).
enum class QXWorkOutcome { Done, Failed, Stopped };
