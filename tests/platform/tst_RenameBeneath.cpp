// Renames beneath the chosen folder, as a restore makes them: every folder on the way opened
// beneath the chosen folder's descriptor and never through a symbolic link, with openat2 and
// with the walk one component at a time that older kernels get.

#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct Case {
    const char* from;
    const char* to;
    int number; // 0: renamed
};

class RenameBeneathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { LinuxFileSystem::ResolveByComponents(GetParam()); }
    void TearDown() override { LinuxFileSystem::ResolveByComponents(false); }
};

TEST_P(RenameBeneathTest, RenamesInsideAndRefusesEveryWayOut) {
    TempTree outside{"victim", "dir/", "dir/inner"};
    const Case cases[] = {
        {"a", "b", 0},
        {"sub/x", "sub/y", 0},
        {"sub/y", "moved", 0},
        {"taken1", "taken2", 58},
        {"missing", "c", 53},
        {"nodir/x", "sub/z", 76},
        {"file/x", "sub/z", 76},
        {"link/victim", "sub/v", 75},
        {"sub/w", "link/w", 75},
        {"sub/../a", "c", 75},
        {"sub/./w", "c", 75},
        {"deep/hop/victim", "c", 75},
        {"linkfile", "linkfile2", 0},
    };
    TempTree tree{"a", "sub/", "sub/x", "sub/w", "taken1", "taken2", "file", "deep/"};
    tree.MakeLink("link", outside.Bytes("").chopped(1));
    tree.MakeLink("deep/hop", outside.Bytes("").chopped(1));
    tree.MakeLink("linkfile", outside.Bytes("victim"));
    const auto outsideBefore = outside.Snapshot();
    LinuxFileSystem fs;
    const QString root = tree.Root().chopped(1);
    for (const Case& c : cases) {
        const int number = FailureNumberOf(
            [&] { fs.RenameBeneath(root, QString::fromUtf8(c.from), QString::fromUtf8(c.to)); });
        EXPECT_EQ(number, c.number) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_TRUE(tree.Exists("moved") && tree.Exists("b") && tree.Exists("linkfile2"));
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameBeneathTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ComponentByComponent" : "Openat2";
                         });

} // namespace
