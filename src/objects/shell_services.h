#pragma once

#include <functional>

namespace morvalen {

// What the school model asks of the application shell. The shell installs both at start-up,
// before any document is opened; headless use (tests, converters) may leave them unset.
namespace shell {

// Makes generated lecture sessions SimpleLectureSessions (School::sessionFactory). Without it the
// school falls back to StandBySessions.
void installLectureSessionFactory();

// The GUI environment's "rebuild every open window". Unset, refreshing does nothing: the model
// changes no data through it and never depends on it.
using WindowRefresh = std::function<void()>;
WindowRefresh& windowRefreshHook();
void refreshAllWindows();

}  // namespace shell
}  // namespace morvalen
