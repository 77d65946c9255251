// Where kelvaro takes its modules from: beside the executable, or from the installed module
// folder for an executable in an installed binary folder, and never a file another user could
// have put there, one that is no regular file, or one cut short. Each case copies the program
// into a folder of its own and plants a module that ends the run with status 42 where none may
// be taken from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/local_server.h"
#include "tests/support/run_program.h"
#include "tests/support/test_path.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlantedStatus = 42;

// A folder laid out as a test case needs: the program at sProgram, and whatever it adds.
struct Layout {
    explicit Layout(const std::string& sName, const std::string& sProgram) : root(TestPath(sName)) {
        fs::create_directories(root);
        program = root / sProgram;
        fs::create_directories(program.parent_path());
        fs::copy_file(KELVARO_BINARY, program);
        // Owned by this user and writable by nobody else, as a folder of one's own is.
        for (fs::path at = program.parent_path(); at != root.parent_path(); at = at.parent_path())
            chmod(at.c_str(), 0755);
    }

    void Put(const std::string& sFrom, const fs::path& where) const {
        fs::create_directories(where.parent_path());
        for (fs::path at = where.parent_path(); at != root; at = at.parent_path())
            chmod(at.c_str(), 0755);
        fs::copy_file(sFrom, where, fs::copy_options::overwrite_existing);
        chmod(where.c_str(), 0755);
    }

    // Against a service that closes at once: the module is loaded once the connection is made,
    // and a real one then fails the handshake with status 9 and its own words.
    ProgramRun RunTls() const {
        const LocalServer closing(CloseWithoutReset);
        return RunProgram(
            program.string(),
            {"-t", "-h", "127.0.0.1", "-p", std::to_string(closing.Port()), "-s", "x"},
            {"PATH=/usr/bin:/bin"});
    }

    ProgramRun RunWindow() const {
        return RunProgram(program.string(), {},
                          {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"});
    }

    fs::path root;
    fs::path program;
};

const fs::path kInstalled = KELVARO_INSTALLED_MODULE_DIR;

// A build's folder is no installed binary folder: a module planted in the installed folder
// above it is never looked at, for TLS or the window, and one beside it is.
TEST(ModulePlace, ABuildNeverLooksAboveItsOwnFolder) {
    const Layout build("module_build", "build/kelvaro");
    const fs::path above = (build.program.parent_path() / kInstalled).lexically_normal();
    build.Put(PLANTED_TLS_MODULE, above / "kelvaro-tls.so");
    build.Put(PLANTED_WINDOW_MODULE, above / "kelvaro-window.so");
    const ProgramRun tls = build.RunTls();
    EXPECT_EQ(tls.status, kExitTlsFailed) << tls.out << tls.err;
    EXPECT_TRUE(
        tls.err.ends_with(" failed: TLS is not available: kelvaro-tls.so was not found "
                          "next to " +
                          build.program.parent_path().string() + "\n"))
        << tls.err;
    const ProgramRun window = build.RunWindow();
    EXPECT_EQ(window.status, kExitNoWindow) << window.out << window.err;

    build.Put(KELVARO_TLS_MODULE, build.program.parent_path() / "kelvaro-tls.so");
    const ProgramRun beside = build.RunTls();
    EXPECT_EQ(beside.status, kExitTlsFailed) << beside.out << beside.err;
    EXPECT_TRUE(beside.err.ends_with("the service closed the connection in the handshake\n"))
        << beside.err;
}

// An installed program takes its modules from the installed folder, and what is beside it first.
TEST(ModulePlace, AnInstalledProgramUsesItsModuleFolder) {
    const Layout installed("module_installed", "usr/bin/kelvaro");
    const fs::path folder = (installed.program.parent_path() / kInstalled).lexically_normal();
    installed.Put(KELVARO_TLS_MODULE, folder / "kelvaro-tls.so");
    const ProgramRun run = installed.RunTls();
    EXPECT_TRUE(run.err.ends_with("the service closed the connection in the handshake\n"))
        << run.err;
    installed.Put(PLANTED_TLS_MODULE, installed.program.parent_path() / "kelvaro-tls.so");
    EXPECT_EQ(installed.RunTls().status, kPlantedStatus);
}

// Refused with one line and the usual status: a module or a folder another user may write or
// owns, a module that is no regular file, and one cut short (which dlopen would map and die on).
TEST(ModulePlace, AModuleThatCannotBeTrustedOrLoadedIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& module)> spoil;
        bool bFolder;      // the line names the module's folder rather than the module
        std::string said;  // what the line says after the path
    };
    const std::vector<Case> cases = {
        {"writable by the group", [](const fs::path& m) { chmod(m.c_str(), 0775); }, false,
         ": refused: it is writable by other users"},
        {"in a folder anyone may write",
         [](const fs::path& m) { chmod(m.parent_path().c_str(), 0777); }, true,
         ": refused: it is writable by other users"},
        {"owned by another user",
         [](const fs::path& m) { ASSERT_EQ(chown(m.c_str(), 65534, 65534), 0); }, false,
         ": refused: it is owned by another user"},
        {"a FIFO",
         [](const fs::path& m) {
             fs::remove(m);
             mkfifo(m.c_str(), 0644);
         },
         false, ": refused: it is not a regular file"},
        {"cut to 4096 bytes", [](const fs::path& m) { fs::resize_file(m, 4096); }, false,
         ": refused: it is cut short, or no module for this machine"},
    };
    int iCase = 0;
    for (const Case& test : cases) {
        // Only root can give a file away.
        if (std::string(test.name) == "owned by another user" && getuid() != 0) continue;
        const Layout build("module_spoiled_" + std::to_string(iCase++), "build/kelvaro");
        const fs::path module = build.program.parent_path() / "kelvaro-tls.so";
        build.Put(PLANTED_TLS_MODULE, module);
        test.spoil(module);
        const ProgramRun run = build.RunTls();
        EXPECT_EQ(run.status, kExitTlsFailed) << test.name << ": " << run.out << run.err;
        const fs::path named = test.bFolder ? module.parent_path() : module;
        EXPECT_TRUE(run.err.ends_with(" failed: TLS is not available: " + named.string() +
                                      test.said + "\n"))
            << run.err << test.name;
    }
}

// What stops a module that is there from being used is said as it is, never as a module missing.
TEST(ModulePlace, AModuleThatCannotBeUsedSaysWhy) {
    const Layout installed("module_looped", "usr/bin/kelvaro");
    const fs::path folder = (installed.program.parent_path() / kInstalled).lexically_normal();
    // The installed module folder's first folder under the prefix, a link to itself.
    const fs::path prefix = installed.root / "usr";
    const fs::path lib = prefix / *folder.lexically_relative(prefix).begin();
    fs::create_directory_symlink(lib.filename(), lib);
    const ProgramRun looped = installed.RunTls();
    EXPECT_EQ(looped.status, kExitTlsFailed) << looped.err;
    EXPECT_TRUE(looped.err.ends_with((folder / "kelvaro-tls.so").string() +
                                     ": Too many levels of symbolic links\n"))
        << looped.err;

    const Layout build("module_without_functions", "build/kelvaro");
    build.Put(MODULE_WITHOUT_FUNCTIONS, build.program.parent_path() / "kelvaro-tls.so");
    const ProgramRun empty = build.RunTls();
    EXPECT_EQ(empty.status, kExitTlsFailed) << empty.err;
    EXPECT_TRUE(empty.err.ends_with(
        "TLS is not available: kelvaro-tls.so gave no functions (kelvaro_tls_api)\n"))
        << empty.err;
}

// A module of another build, with a stamp of its own or none, is refused before anything in it
// is called.
TEST(ModulePlace, AModuleOfAnotherBuildIsRefusedNotCalled) {
    int iCase = 0;
    for (const char* sModule : {MODULE_OF_ANOTHER_BUILD, MODULE_WITHOUT_STAMP}) {
        const Layout build("module_other_build_" + std::to_string(iCase++), "build/kelvaro");
        const fs::path module = build.program.parent_path() / "kelvaro-tls.so";
        build.Put(sModule, module);
        const ProgramRun run = build.RunTls();
        EXPECT_EQ(run.status, kExitTlsFailed) << run.out << run.err;
        EXPECT_TRUE(run.err.ends_with(" failed: TLS is not available: " + module.string() +
                                      ": refused: it was built for another interface than this "
                                      "program's (" KELVARO_TLS_INTERFACE
                                      "), as a module an upgrade left behind\n"))
            << run.err;
    }
}

// A module beside the program that is a link is checked where the link leads: into a folder
// anyone may write, it is refused, for TLS and the window alike.
TEST(ModulePlace, AModuleThroughALinkIsCheckedWhereItLeads) {
    const Layout build("module_linked", "build/kelvaro");
    const fs::path open = build.root / "open";
    build.Put(PLANTED_TLS_MODULE, open / "kelvaro-tls.so");
    build.Put(PLANTED_WINDOW_MODULE, open / "kelvaro-window.so");
    chmod(open.c_str(), 0777);
    for (const char* sName : {"kelvaro-tls.so", "kelvaro-window.so"})
        fs::create_symlink(open / sName, build.program.parent_path() / sName);
    const ProgramRun tls = build.RunTls();
    EXPECT_EQ(tls.status, kExitTlsFailed) << tls.out << tls.err;
    EXPECT_TRUE(tls.err.ends_with(" failed: TLS is not available: " + open.string() +
                                  ": refused: it is writable by other users\n"))
        << tls.err;
    const ProgramRun window = build.RunWindow();
    EXPECT_EQ(window.status, kExitNoWindow) << window.out << window.err;
    if (KELVARO_HAS_WINDOW) {
        EXPECT_EQ(window.err, "kelvaro: cannot load the window: " + open.string() +
                                  ": refused: it is writable by other users\n");
    }
}

// Another user who swaps a planted module in and out of the folder a link leads to, while run
// after run checks it, never has it loaded: in a folder anyone may write, and in one with the
// sticky bit (as /tmp), where the module is another user's.
TEST(ModulePlace, AModuleSwappedInALoopIsNeverLoaded) {
    constexpr int kRuns = 100;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool bOtherOwner;  // the swapped module is another user's; only root can give it away
    };
    int iCase = 0;
    for (const Case& test : {Case{"open", 0777, false}, Case{"sticky", 01777, true}}) {
        if (test.bOtherOwner && getuid() != 0) continue;
        const Layout build("module_swapped_" + std::to_string(iCase++), "build/kelvaro");
        const fs::path folder = build.root / test.name;
        const fs::path module = folder / "kelvaro-tls.so";
        const fs::path aside = folder / "aside.so";
        build.Put(PLANTED_TLS_MODULE, aside);
        if (test.bOtherOwner) {
            ASSERT_EQ(chown(aside.c_str(), 65534, 65534), 0);
        }
        chmod(folder.c_str(), test.folderMode);
        fs::create_symlink(module, build.program.parent_path() / "kelvaro-tls.so");
        std::atomic<bool> bDone = false;
        std::thread swapper([&] {
            while (!bDone) {
                rename(aside.c_str(), module.c_str());
                rename(module.c_str(), aside.c_str());
            }
        });
        int iPlanted = 0;
        for (int i = 0; i < kRuns; ++i)
            iPlanted += build.RunTls().status == kPlantedStatus ? 1 : 0;
        bDone = true;
        swapper.join();
        EXPECT_EQ(iPlanted, 0) << test.name;
    }
}

}  // namespace
