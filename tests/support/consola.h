// A console over the headless front end and the run's context on it, for
// tests of screens and toolkit routines that need no tables.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"

namespace qdxtest {

struct Consola : ::testing::Test {
    qdx::HeadlessFrontend fe;
    qdx::Console con{fe};
    qdx::Qdx q{con, qdx::initialSettings()};

    void keys(std::initializer_list<int> ks) { fe.addKeys(ks); }
    // Text typed, given in UTF-8.
    void text(std::string_view utf8) { fe.addText(qdx::cp(utf8)); }
};

}  // namespace qdxtest
