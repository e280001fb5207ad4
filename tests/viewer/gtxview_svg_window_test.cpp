// An SVG logo gathered with its page by gtrx32, as gtxview shows it under
// Xvfb: drawn by the SVG module, and an empty box in its place, the page
// shown all the same, where the module is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

constexpr unsigned long kLogoBlue = 0x0080FF;
constexpr unsigned long kLogoOrange = 0xFF8000;
// The blue of the logo: a rounded 120 × 60 rectangle less the circle.
constexpr size_t kLogoBluePixels = 5000;

class GtxviewSvgWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.file("site"));
        WriteFile(dir_.file("logo.svg"),
                  "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                  "width=\"120\" height=\"60\"><rect width=\"120\" height=\"60\" rx=\"16\" "
                  "fill=\"#0080ff\"/><circle cx=\"60\" cy=\"30\" r=\"20\" fill=\"#ff8000\"/>"
                  "</svg>\n");
        WriteFile(dir_.file("page.html"),
                  "<html><head><title>Logo</title></head><body><h1>Our logo</h1>"
                  "<p><img src=\"logo.svg\" alt=\"The logo\"> stands before these words.</p>"
                  "</body></html>");
        GtrxResult run = RunGtrx(
            {"--url", dir_.file("page.html"), "--dest", flat_, "--log", "", "--seconds", "0"},
            kGtrxProgram, dir_.file("config"));
        ASSERT_EQ(run.status, 0) << run.output;
    }

    TempDir dir_;
    std::string flat_ = dir_.file("site/logo.vff");
};

TEST_F(GtxviewSvgWindowTest, DrawsTheLogoAtItsOwnSize) {
    XvfbDisplay display;
    GtrxProcess viewer({flat_}, GTRX_BIN_DIR "/gtxview", dir_.file("config"), "",
                       display.clientEnvironment());
    std::string window = display.waitForWindow("^logo.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();
    EXPECT_TRUE(display.waitForPixels(kLogoBlue, kLogoBluePixels)) << display.pixelsOf(kLogoBlue);
    // Not larger than its own 120 × 60, and the circle on top.
    EXPECT_LT(display.pixelsOf(kLogoBlue), size_t{120 * 60});
    EXPECT_GT(display.pixelsOf(kLogoOrange), size_t{1000});
    display.screenshot(GTRX_BIN_DIR "/gtxview-svg.png");
    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

TEST_F(GtxviewSvgWindowTest, ShowsTheBoxWhereTheModuleIsMissing) {
    TempDir program;
    CopyBuiltFiles(program.path(), {"gtxview", "libgtrx_platform.so"});
    XvfbDisplay display;
    GtrxProcess viewer({flat_}, program.file("gtxview"), dir_.file("config"), "",
                       display.clientEnvironment());
    std::string window = display.waitForWindow("^logo.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();
    // Said once the page asks for its image.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (viewer.output().find("SVG images are not drawn") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(viewer.output().find("gtxview: SVG images are not drawn: "), std::string::npos)
        << viewer.output();
    display.screenshot(GTRX_BIN_DIR "/gtxview-svg-without-module.png");
    EXPECT_EQ(display.pixelsOf(kLogoBlue), 0u);
    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

}  // namespace
}  // namespace gtrx::test
