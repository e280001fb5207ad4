/*
 * Loads the network library at run time and checks what TrovelBinding reports for the default
 * candidates, for a list with a bad first path, for a missing file and for a library of another
 * kind. Where binding succeeds, the first test also calls through the entry points, with the
 * session opened after startup and closed before shutdown.
 */
#include "binding/trovel_binding.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(TrovelBindingTest, FindsTheLibraryBesideTheExecutable) {
    std::vector<std::string> candidates = TrovelBinding::DefaultCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], GTRX_BIN_DIR "/libtrovel32.so");
    EXPECT_EQ(candidates[1], "libtrovel32.so");

    TrovelBinding binding;
    ASSERT_EQ(binding.bind(), TrovelBinding::Result::kBound) << binding.problem();
    const NetLibraryEntryPoints& trovel = binding.entryPoints();
    ASSERT_EQ(trovel.StartupTrovel(), 1);
    EXPECT_EQ(trovel.SetUserAgent("Varox_Gatherix"), 1);
    TrovelSession* session = trovel.TrovelOpenSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(trovel.TrovelAbortSession(session), 0);  // nothing to abort
    trovel.TrovelCloseSession(session);
    trovel.ShutdownTrovel();
}

TEST(TrovelBindingTest, TriesTheCandidatesInOrder) {
    TrovelBinding binding;
    // The first path does not exist, so kBound shows that the search went on to the second.
    EXPECT_EQ(binding.bind({"/nonexistent/libtrovel32.so", GTRX_BIN_DIR "/libtrovel32.so"}),
              TrovelBinding::Result::kBound);
    EXPECT_NE(binding.entryPoints().TrovelSetSessionBlockingHook, nullptr);
}

TEST(TrovelBindingTest, ReportsAMissingLibrary) {
    TrovelBinding binding;
    EXPECT_EQ(binding.bind({"/nonexistent/libtrovel32.so"}),
              TrovelBinding::Result::kLibraryMissing);
    EXPECT_NE(binding.problem().find("/nonexistent/libtrovel32.so"), std::string::npos);
    // After a failed bind the entry points are null, so check the result before calling through
    // them.
    EXPECT_EQ(binding.entryPoints().TrovelSessionFetch, nullptr);
}

TEST(TrovelBindingTest, ReportsTheFirstMissingEntryPoint) {
    // A library that is not the network library lacks every entry point.
    TrovelBinding binding;
    EXPECT_EQ(binding.bind({GTRX_BIN_DIR "/libgtrx_platform.so"}),
              TrovelBinding::Result::kEntryPointMissing);
    // Here problem() is the bare symbol name, not a message around it.
    EXPECT_EQ(binding.problem(), "StartupTrovel");
    EXPECT_EQ(binding.entryPoints().StartupTrovel, nullptr);
}

}  // namespace
}  // namespace gtrx
