// JSON records as game code sees them: a record lists its fields once in a Fields() member
// template, and engine::Json::ToJson / FromJson write and read it. See engine/json.h for the
// field types and for what callers may rely on.
#pragma once

#include "engine/json.h"
