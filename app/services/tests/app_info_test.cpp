/*
 * Checks the program's descriptor and the rule that it is installed once, before anything reads
 * it. The constants are read directly; a test that installs the descriptor or asks for the
 * installed one does so in a forked child, since that state lasts as long as the process. The
 * child answers through its exit code or its signal.
 */
#include "app/services/app_info.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/services/tests/child_process.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

using base::testing_support::ScratchFolder;
using services_testing::run_in_child;

TEST(AppInfo, HoldsTheProgramsNames) {
    const auto& info = services::APP_INFO;
    EXPECT_EQ(info.key, "sound");
    EXPECT_EQ(info.name, "Vantro");
    EXPECT_EQ(info.id, "zz.zelm.sound");
    EXPECT_EQ(info.agent_name, "zelm-sound");
    EXPECT_EQ(info.installer_name, "zelm-sound");
    EXPECT_TRUE(info.website.starts_with("https://"));
    EXPECT_EQ(services::VERSION, "1.2.1");
}

TEST(AppInfo, TheLogoIsTheLevelMeterOnTheGreenSquare) {
    const std::string_view logo = services::APP_INFO.logo_svg;
    EXPECT_TRUE(logo.starts_with("<svg ")) << logo;
    EXPECT_TRUE(logo.ends_with("</svg>"));
    for (const char* part :
         {R"(viewBox="0 0 1024 1024")", R"(rx="230")", "#4fd17f", "#23ac5c", "#138d47",
          R"(offset="0.55")", R"(<rect x="470" y="192" width="84" height="640" rx="42"/>)",
          R"(<rect x="726" y="407" width="84" height="210" rx="42"/>)", R"(stdDeviation="22")",
          R"(flood-color="#083b1e" flood-opacity="0.38")", R"(dy="18")"}) {
        EXPECT_NE(logo.find(part), std::string_view::npos) << part;
    }
}

TEST(AppInfo, ReadingItBeforeItIsInstalledStopsTheProgram) {
    const auto end = run_in_child([] { (void)services::app(); });
    EXPECT_EQ(end.signal, SIGABRT);
    // Any abort would give the same signal, so the message has to match too.
    EXPECT_NE(end.err.find("shell::set_app runs before anything asks for the app"),
              std::string::npos)
        << end.err;
}

TEST(AppInfo, TheFirstInstalledDescriptorStays) {
    const auto end = run_in_child([] {
        // Static storage keeps OTHER alive until the child ends, so the result does not depend on
        // whether set_app copies it.
        static const services::AppInfo OTHER = [] {
            services::AppInfo info = services::APP_INFO;
            info.id = "other.id";
            return info;
        }();
        services::set_app(services::APP_INFO);
        services::set_app(OTHER);
        // Had the second set_app won, the id would be "other.id" and the child would exit with 1.
        std::_Exit(services::app().id == "zz.zelm.sound" ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0);
}

TEST(AppInfo, TheDataFolderIsTheIdentityUnderTheDataHomeAndIsNotCreated) {
    ScratchFolder scratch;
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        const bool right = services::data_dir() == scratch.path() / "zz.zelm.sound" &&
                           services::logs_dir() == scratch.path() / "zz.zelm.sound" / "logs";
        std::_Exit(right ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0);
    // The child asked for both paths, so finding no folder here shows that asking creates nothing.
    EXPECT_FALSE(std::filesystem::exists(scratch / "zz.zelm.sound"));
}

}  // namespace
