#include "ui/more_setup_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/windows_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/setup_dialog.h"

namespace gtrx {
namespace {

using namespace more_setup_dialog;
using platform::HeadlessDialog;

class MoreSetupDialogTest : public test::WindowsTest {
  protected:
    // Opens the dialog from the Setup dialog's More... button and lets
    // script act in it; Setup is then cancelled.
    void run(const std::function<void(HeadlessDialog&)>& script) {
        backend.onModal(kMoreSetupDialogId, script);
        backend.onModal(kSetupDialogId, [](HeadlessDialog& setup) {
            setup.click(setup_dialog::kMore);
            setup.click(platform::kIdCancel);
        });
        RunSetupDialog(settings, frontEnd, 0);
    }
};

TEST_F(MoreSetupDialogTest, ShowsTheLinesOfASettingInOneField) {
    settings.no_parent = 1;
    settings.include = "/v2/\n\\.html$";
    settings.cookies = "/home/u/cookies.txt";
    settings.headers = "Authorization: Bearer x\nX-Site: a";
    run([](HeadlessDialog& more) {
        EXPECT_TRUE(more.checked(kNoParent));
        EXPECT_FALSE(more.checked(kSitemap));
        EXPECT_EQ(more.text(kInclude), "/v2/ \\.html$");
        EXPECT_EQ(more.text(kExclude), "");
        EXPECT_EQ(more.text(kCookies), "/home/u/cookies.txt");
        EXPECT_EQ(more.text(kHeaders), "Authorization: Bearer x | X-Site: a");
        more.click(platform::kIdCancel);
    });
}

TEST_F(MoreSetupDialogTest, OkStoresEveryFieldOnceAllPassed) {
    run([](HeadlessDialog& more) {
        more.click(kNoParent);
        more.click(kSitemap);
        more.type(kInclude, " /docs/  /api/ ");
        more.type(kExclude, "\\?print=");
        more.type(kCookies, "/c.txt");
        more.type(kHeaders, "X-A: 1 |X-B: two words| ");
        more.click(platform::kIdOk);
        EXPECT_TRUE(more.ended());
    });
    EXPECT_EQ(settings.no_parent, 1u);
    EXPECT_EQ(settings.sitemap, 1u);
    EXPECT_EQ(settings.include, "/docs/\n/api/");
    EXPECT_EQ(settings.exclude, "\\?print=");
    EXPECT_EQ(settings.cookies, "/c.txt");
    EXPECT_EQ(settings.headers, "X-A: 1\nX-B: two words");
}

TEST_F(MoreSetupDialogTest, ABadPatternOrHeaderLineIsRefusedInItsField) {
    struct Case {
        const char* include;
        const char* headers;
        int field;
        const char* message;
    } cases[] = {
        {"ok (open", "", kInclude, "The pattern \"(open\": "},
        {"ok", "X-A: 1 | no colon", kHeaders,
         "The header line \"no colon\" is no header line \"Name: value\"."},
    };
    for (const Case& c : cases) {
        size_t boxesBefore = backend.boxes().size();
        run([&](HeadlessDialog& more) {
            more.type(kInclude, c.include);
            more.type(kHeaders, c.headers);
            more.click(platform::kIdOk);
            EXPECT_FALSE(more.ended());
            EXPECT_EQ(more.focused(), c.field);
            more.click(platform::kIdCancel);
        });
        ASSERT_GT(backend.boxes().size(), boxesBefore);
        EXPECT_TRUE(backend.boxes().back().text.starts_with(c.message))
            << backend.boxes().back().text;
        EXPECT_EQ(settings.include, "");  // nothing stored
    }
}

}  // namespace
}  // namespace gtrx
