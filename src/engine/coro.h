// The one place that names the coroutine library. The browser toolchain we target later only
// has <experimental/coroutine>, so everything else says engine::coro::… and never std::.
#pragma once

#if __has_include(<coroutine>) && !defined(VOLTLIFT_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
