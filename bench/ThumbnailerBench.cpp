// The thumbnailer as file managers run it: quillon-cli thumbnail -s 256 of
// an A4 fine Group 4 page (Ghostscript's tiffg4 of the judge page, 1728 x
// 2200) as a whole process, start-up and PNG included; the averaging alone
// in process at the four freedesktop sizes; and the stock thumbnailer
// (gdk-pixbuf-thumbnailer) on the same file where it is installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "JobInputs.h"
#include "codec/GreyScale.h"
#include "document/FaxDocument.h"
#include "document/FaxFileKind.h"

extern char** environ;

namespace {

using namespace quillon;

const std::string& Scratch() { return bench::Scratch("quillon-thumbnailer"); }

const std::string& FinePage() {
    static const std::string path = bench::JudgePages(Scratch(), "fine-g4.tif", "tiffg4", 1);
    return path;
}

// Runs `words` without a shell, as a file manager does; true on status 0.
bool Spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Process(benchmark::State& state, const std::vector<std::string>& words) {
    if (FinePage().empty()) {
        state.SkipWithError("no input (is Ghostscript installed?)");
        return;
    }
    for (auto _ : state) {
        if (!Spawn(words)) {
            state.SkipWithError(("failed: " + words[0]).c_str());
            return;
        }
    }
}

void BM_Thumbnail256_QuillonCli(benchmark::State& s) {
    Process(s, {QUILLON_CLI_PATH, "thumbnail", "-s", "256", FinePage(), Scratch() + "/quillon-thumb"});
}

void BM_Thumbnail256_GdkPixbuf(benchmark::State& s) {
    if (std::system("command -v gdk-pixbuf-thumbnailer >/dev/null 2>&1") != 0) {
        s.SkipWithError("gdk-pixbuf-thumbnailer is not installed");
        return;
    }
    Process(s, {"gdk-pixbuf-thumbnailer", "-s", "256", FinePage(), Scratch() + "/gdk-thumb.png"});
}

// The decoded page, once.
const BilevelPage* DecodedPage() {
    static FaxDocument document;
    static const bool opened = !FinePage().empty() && document.Open(FinePage(), kKindTiff) == 0 && document.HasImage();
    return opened ? &document.page : nullptr;
}

void BM_GreyThumbnail_InProcess(benchmark::State& state) {
    const BilevelPage* page = DecodedPage();
    if (page == nullptr) {
        state.SkipWithError("no decoded page (is Ghostscript installed?)");
        return;
    }
    const auto box = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        GreyImage image = GreyThumbnail(*page, box);
        benchmark::DoNotOptimize(image.pixels.data());
        if (image.empty()) state.SkipWithError("no thumbnail");
    }
}

}  // namespace

BENCHMARK(BM_Thumbnail256_QuillonCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_Thumbnail256_GdkPixbuf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_GreyThumbnail_InProcess)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Scratch());
    return 0;
}
