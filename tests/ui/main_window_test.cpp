#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/full_disk.h"
#include "tests/support/server_process.h"
#include "tests/ui/windows_fixture.h"
#include "ui/dialog_templates.h"

namespace gtrx {
namespace {

namespace fs = std::filesystem;
using namespace main_window;
namespace summary_ids = run_summary;
using platform::HeadlessDialog;
using platform::Key;

class MainWindowTest : public test::WindowsTest {
  protected:
    MainWindowTest() {
        test::WriteFile(pagePath, "<html><body><p>Gathered text</p></body></html>");
    }

    // Opens the main window, lets script act in it, then leaves with Exit.
    // The summary of a run that Start makes is read into summary and closed.
    void run(const std::function<void(HeadlessDialog&)>& script) {
        backend.onModal(kMainWindowDialogId, [&](HeadlessDialog& window) {
            script(window);
            window.click(kExit);
        });
        backend.onModal(kRunSummaryDialogId, [&](HeadlessDialog& shown) {
            for (int id : {summary_ids::kHeading, summary_ids::kCounts, summary_ids::kReason,
                           summary_ids::kDestination}) {
                summary[id] = shown.text(id);
            }
            summaryCanOpen = shown.enabled(summary_ids::kOpen);
            shown.pressKey(Key::Escape);
        });
        EXPECT_EQ(MainWindow(settings, frontEnd, binding.entryPoints()).run(), 0);
    }
    long retrievals() const {
        return std::count(backend.dialogsOpened().begin(), backend.dialogsOpened().end(),
                          kStatusDialogId);
    }

    std::map<int, std::string> summary;
    bool summaryCanOpen = false;
    const std::string pagePath = dir.file("page.html");
    const std::string pageUrl = "file://localhost" + pagePath;
    const std::string destination = dir.file("out.vff");
};

TEST_F(MainWindowTest, OpensWithTheSettingsAndTheUrlFieldFocused) {
    // Set before the window opens, which is when it shows them. origin_host_only is the opposite
    // of the kAnyHost box, so 1 leaves the box clear.
    settings.expansion = 0;
    settings.image_links = 0;
    settings.get_inline_images = 1;
    settings.origin_host_only = 1;
    settings.depth = 7;
    run([&](HeadlessDialog& window) {
        EXPECT_TRUE(window.checked(kUrlMode));
        EXPECT_FALSE(window.checked(kFollowLinks));
        EXPECT_TRUE(window.checked(kInlineImages));
        EXPECT_FALSE(window.checked(kAnyHost));
        EXPECT_EQ(window.text(kLevels), "7");
        // The project controls are off because URL mode is chosen, the other four because links
        // are not followed; kLevels still shows the stored 7.
        for (int id :
             {kProjectBrowse, kProjectFile, kImageLinks, kAnyHost, kLevels, kLevelsLabel}) {
            EXPECT_FALSE(window.enabled(id)) << id;
        }
        EXPECT_EQ(window.focused(), kUrl);
        EXPECT_EQ(backend.classIcon(), kProgramIconId);
    });
}

TEST_F(MainWindowTest, TheOriginModesAndTheLinkBoxesFollowEachOther) {
    run([&](HeadlessDialog& window) {
        window.click(kProjectMode);
        EXPECT_TRUE(window.enabled(kProjectFile));
        EXPECT_TRUE(window.enabled(kProjectBrowse));
        EXPECT_FALSE(window.enabled(kUrl));
        EXPECT_EQ(window.focused(), kProjectFile);
        window.click(kUrlMode);
        EXPECT_FALSE(window.enabled(kProjectFile));
        EXPECT_EQ(window.focused(), kUrl);

        // Ticked first, so that the cleared box below is the work of kFollowLinks and not its
        // opening state.
        window.click(kAnyHost);
        window.click(kFollowLinks);  // cleared
        for (int id : {kImageLinks, kAnyHost, kLevels, kLevelsLabel}) {
            EXPECT_FALSE(window.enabled(id)) << id;
        }
        EXPECT_FALSE(window.checked(kImageLinks));
        EXPECT_FALSE(window.checked(kAnyHost));
        window.click(kFollowLinks);
        EXPECT_TRUE(window.enabled(kLevels));

        window.click(kImageLinks);
        window.click(kInlineImages);  // cleared: takes the image links with it
        EXPECT_FALSE(window.checked(kImageLinks));
        // Unlike kFollowLinks, kInlineImages only clears the box and leaves it usable, so it can
        // be ticked again.
        EXPECT_TRUE(window.enabled(kImageLinks));
        window.click(kImageLinks);
        EXPECT_TRUE(window.checked(kImageLinks));
    });
}

// Each check of Start shows its message over the window and leaves it open
// with the focus on the field at fault; no run starts.
TEST_F(MainWindowTest, StartRefusesWhatItCannotRunWith) {
    // The dot in the name counts as an extension, so Start adds no .vff and the path still names
    // the directory.
    fs::create_directories(dir.file("folder.d"));
    std::string existing = dir.file("old.vff");
    test::WriteFile(existing, "old");
    // One refused Start. fill enters what the earlier checks want and then the fault, so the check
    // under test is the first to object. selected tells whether the text of field ends up marked:
    // so for wrong entries, not for empty ones.
    struct Case {
        const char* situation;
        std::function<void(HeadlessDialog&)> fill;
        std::string message;
        int field;
        bool selected;
    } cases[] = {
        {"no project file", [](HeadlessDialog& w) { w.click(kProjectMode); },
         "You must first specify a project file", kProjectFile, false},
        {"no URL", [](HeadlessDialog&) {}, "You must first specify a URL", kUrl, false},
        {"invalid URL", [](HeadlessDialog& w) { w.type(kUrl, "nowhere"); },
         "Encountered invalid URL:  nowhere", kUrl, true},
        {"no destination", [&](HeadlessDialog& w) { w.type(kUrl, pageUrl); },
         "You must first specify a destination file", kDestination, false},
        {"destination a directory",
         [&](HeadlessDialog& w) {
             w.type(kUrl, pageUrl);
             w.type(kDestination, dir.file("folder.d"));
         },
         "\"" + dir.file("folder.d") + "\" is a directory", kDestination, true},
        {"destination exists, not replaced",
         [&](HeadlessDialog& w) {
             w.type(kUrl, pageUrl);
             w.type(kDestination, existing);
         },
         existing + " exists. \nDo you want to replace it?", kDestination, true},
        {"levels above 250",
         [&](HeadlessDialog& w) {
             w.type(kUrl, pageUrl);
             w.type(kDestination, destination);
             w.type(kLevels, "251");
         },
         "Maximum depth is 250", kLevels, true},
        {"levels negative",
         [&](HeadlessDialog& w) {
             w.type(kUrl, pageUrl);
             w.type(kDestination, destination);
             w.type(kLevels, "-1");
         },
         "Maximum depth is 250", kLevels, true},
        {"levels not a number",
         [&](HeadlessDialog& w) {
             w.type(kUrl, pageUrl);
             w.type(kDestination, destination);
             w.type(kLevels, "many");
         },
         "Maximum depth is 250", kLevels, true},
    };
    for (const Case& c : cases) {
        run([&](HeadlessDialog& window) {
            // Moves the focus off kUrl, where the window opens, so that finding it on the field
            // later shows that Start put it there.
            window.focus(kStart);
            c.fill(window);
            window.click(kStart);
            ASSERT_FALSE(backend.boxes().empty()) << c.situation;
            EXPECT_EQ(backend.boxes().back().text, c.message) << c.situation;
            EXPECT_EQ(backend.boxes().back().owner, window.handle()) << c.situation;
            EXPECT_EQ(window.focused(), c.field) << c.situation;
            EXPECT_EQ(window.allSelected(c.field), c.selected) << c.situation;
            // A bad level is replaced by the maximum: 251, -1 and "many" each leave 250 in the
            // field.
            if (c.field == kLevels) {
                EXPECT_EQ(window.text(kLevels), "250") << c.situation;
            }
        });
    }
    EXPECT_EQ(retrievals(), 0);
    // No answer was queued for the replace question, so Start took it as a refusal and left the
    // file.
    EXPECT_EQ(test::ReadFile(existing), "old");
}

TEST_F(MainWindowTest, AnExtensionIsAddedToADestinationWithoutOne) {
    // With no dot in the directory, the only dots in the typed paths are those of the file names.
    ASSERT_EQ(dir.path().find('.'), std::string::npos);
    // A bare name gains .vff, a trailing dot is completed and not doubled, and another extension
    // is kept.
    struct Case {
        std::string typed;
        std::string shown;
    } cases[] = {
        {dir.file("out"), dir.file("out.vff")},
        {dir.file("out."), dir.file("out.vff")},
        {dir.file("out.flat"), dir.file("out.flat")},
    };
    for (const Case& c : cases) {
        run([&](HeadlessDialog& window) {
            window.type(kUrl, pageUrl);
            window.type(kDestination, c.typed);
            window.type(kLevels, "x");  // stops Start after the destination
            window.click(kStart);
            EXPECT_EQ(window.text(kDestination), c.shown);
        });
    }
}

// A run writes the page into the flat file, with the status window up for
// its length; the main window then comes back.
TEST_F(MainWindowTest, StartRunsTheRetrievalWithTheStatusWindow) {
    run([&](HeadlessDialog& window) {
        window.type(kUrl, pageUrl);
        window.type(kDestination, destination);
        window.pressKey(Key::Return);
        EXPECT_TRUE(window.windowShown());
    });
    EXPECT_EQ(retrievals(), 1);
    EXPECT_EQ(frontEnd.StatusWindow(), 0u);
    EXPECT_NE(test::ReadFile(destination).find("Gathered text"), std::string::npos);
    EXPECT_EQ(settings.destination, destination);
    EXPECT_TRUE(backend.boxes().empty()) << backend.boxes()[0].text;
    EXPECT_EQ(summary[summary_ids::kHeading], "Retrieval Completed!");
    EXPECT_EQ(summary[summary_ids::kCounts], "Retrieved: 1    Failed: 0    Not gathered: 0");
    EXPECT_EQ(summary[summary_ids::kReason], "");
    EXPECT_EQ(summary[summary_ids::kDestination], destination);
    EXPECT_TRUE(summaryCanOpen);
}

// The box for a document that could not be retrieved says why, in the
// network library's words and the system's.
TEST_F(MainWindowTest, AFailedFetchSaysWhyInItsBox) {
    std::string url = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
    run([&](HeadlessDialog& window) {
        window.type(kUrl, url);
        window.type(kDestination, destination);
        window.click(kStart);
    });
    ASSERT_FALSE(backend.boxes().empty());
    EXPECT_EQ(backend.boxes()[0].text, "Error:  Could not retrieve URL:  \"" + url +
                                           "\"\n\nUnable to connect to host. (Connection refused)");
    EXPECT_EQ(summary[summary_ids::kCounts], "Retrieved: 0    Failed: 1    Not gathered: 0");
}

// What a person types without a scheme is made a URL in the field, and a
// folder that the flat file could not be written to stops Start.
TEST_F(MainWindowTest, StartCompletesTheUrlAndChecksTheDestinationsFolder) {
    run([&](HeadlessDialog& window) {
        window.type(kUrl, pagePath);
        window.type(kDestination, dir.file("missing/out"));
        window.click(kStart);
        EXPECT_EQ(window.text(kUrl), pageUrl);
        EXPECT_EQ(window.focused(), kDestination);
        window.setText(kDestination, destination);
        window.click(kStart);
    });
    EXPECT_EQ(
        boxTexts(),
        (std::vector<std::string>{"Could not open file:   " + dir.file("missing/out.vff") + " (" +
                                  dir.file("missing") + ": No such file or directory)"}));
    EXPECT_EQ(retrievals(), 1);
    EXPECT_NE(test::ReadFile(destination).find("Gathered text"), std::string::npos);
}

// A run whose output cannot be written says so in a box with the system's
// reason, and the previous flat file stays.
TEST_F(MainWindowTest, OutputThatCannotBeWrittenIsShown) {
    test::WriteFile(destination, "old");
    backend.answerBoxes({platform::ButtonYes});  // replace the flat file
    {
        // The braces end the limit before the checks below. A write beyond it fails with EFBIG,
        // whose text is the "File too large" looked for.
        test::FileSizeLimit fullDisk(300);
        run([&](HeadlessDialog& window) {
            window.type(kUrl, pageUrl);
            window.type(kDestination, destination);
            window.click(kStart);
        });
    }
    auto shown = std::find_if(backend.boxes().begin(), backend.boxes().end(), [](const auto& box) {
        return box.text.starts_with("Cannot write to file:") &&
               box.text.find("(File too large)") != std::string::npos;
    });
    EXPECT_NE(shown, backend.boxes().end());
    // Although replacing was agreed to, a failed run must leave the old bytes.
    EXPECT_EQ(test::ReadFile(destination), "old");
}

TEST_F(MainWindowTest, StartStoresTheChoicesItRunsWith) {
    test::WriteFile(destination, "old");
    // The numbers are the settings expected after the run. The order matters: the first case
    // leaves origin_host_only at 0, so the 1 expected of the second shows that not following links
    // resets it.
    struct Case {
        const char* situation;
        std::function<void(HeadlessDialog&)> choose;
        uint32_t expansion, imageLinks, originHostOnly, inlineImages;
        uint8_t depth;
    } cases[] = {
        {"levels 0, any host",
         [](HeadlessDialog& w) {
             w.type(kLevels, "0");
             w.click(kAnyHost);
         },
         1, 1, 0, 1, 0},
        {"links not followed: the level field is not read",
         [](HeadlessDialog& w) {
             w.click(kFollowLinks);
             w.click(kInlineImages);
             // The click on kFollowLinks cleared and disabled this box and the next. They are
             // ticked directly, and Start must still store 0 for the image links and 1 for the
             // origin host.
             w.setChecked(kImageLinks, true);
             w.setChecked(kAnyHost, true);
             w.setText(kLevels, "many");
         },
         0, 0, 1, 0, 250},
    };
    for (const Case& c : cases) {
        // The first case leaves 0 here. The second must find 250 again, to show that "many" in the
        // unread field changes nothing.
        settings.depth = 250;
        // Needed in both rounds: the first finds "old", the second the file written by the first.
        backend.answerBoxes({platform::ButtonYes});  // replace the flat file
        run([&](HeadlessDialog& window) {
            window.type(kUrl, pageUrl);
            window.type(kDestination, destination);
            c.choose(window);
            window.click(kStart);
        });
        EXPECT_EQ(settings.expansion, c.expansion) << c.situation;
        EXPECT_EQ(settings.image_links, c.imageLinks) << c.situation;
        EXPECT_EQ(settings.origin_host_only, c.originHostOnly) << c.situation;
        EXPECT_EQ(settings.get_inline_images, c.inlineImages) << c.situation;
        EXPECT_EQ(settings.depth, c.depth) << c.situation;
        EXPECT_NE(test::ReadFile(destination).find("Gathered text"), std::string::npos);
    }
    EXPECT_EQ(retrievals(), 2);
}

TEST_F(MainWindowTest, HelpPickersSetupAndAbout) {
    // F1 in each picker shows the picker's own topic.
    backend.answerPicker({true, dir.file("list.prj")});
    // Answers are taken in order: the first goes to the project picker, this one to the
    // destination picker. It has no extension, so the field must show report.vff.
    backend.answerPicker({true, dir.file("report")});
    backend.onModal(kSetupDialogId,
                    [](HeadlessDialog& setup) { setup.click(platform::kIdCancel); });
    backend.onModal(kAboutDialogId, [](HeadlessDialog& about) { about.pressKey(Key::Return); });
    run([&](HeadlessDialog& window) {
        window.pressKey(Key::F1);
        window.pressKey(Key::F1, true, false);  // Ctrl+F1 is an ordinary key
        window.click(kProjectMode);
        window.click(kProjectBrowse);
        EXPECT_EQ(window.text(kProjectFile), dir.file("list.prj"));
        window.click(kDestinationBrowse);
        EXPECT_EQ(window.text(kDestination), dir.file("report.vff"));
        window.click(kSetup);
        window.click(kAbout);
    });
    // 64 comes from F1 in the window, 67 and 68 from the two pickers in the order they were
    // opened; Ctrl+F1 adds nothing.
    EXPECT_EQ(test::ShownHelpTopics(), (std::vector<int>{64, 67, 68}));
    ASSERT_EQ(backend.pickers().size(), 2u);
    const platform::FilePickerRequest& open = backend.pickers()[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.title, "Browse");
    // Filter indexes count from 1, so 3 is filters[2] and the 1 below is filters[0].
    EXPECT_EQ(open.filterIndex, 3);
    ASSERT_EQ(open.filters.size(), 3u);
    EXPECT_EQ(open.filters[2].description, "All Files (*.*)");
    EXPECT_EQ(open.filters[2].pattern, "*.*");
    const platform::FilePickerRequest& save = backend.pickers()[1];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.filterIndex, 1);
    EXPECT_EQ(save.filters[0].pattern, "*.vff");
    EXPECT_EQ(save.defaultExtension, "vff");
    EXPECT_EQ(backend.dialogsOpened(),
              (std::vector<int>{kMainWindowDialogId, kSetupDialogId, kAboutDialogId}));
}

}  // namespace
}  // namespace gtrx
