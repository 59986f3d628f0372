// Every input of fuzz/corpus/ (the seeds, and each fault a fuzzing run found) fed to its
// target's entry function as libFuzzer feeds it, in the ordinary build.
#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

class FuzzCorpusTest : public ::testing::TestWithParam<Target> { };

TEST_P(FuzzCorpusTest, EveryInputPasses)
{
    // One folder per target, read in name order so every run feeds the inputs in the same order.
    const QDir dir(QStringLiteral(FUZZ_CORPUS "/") + GetParam().name);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // An empty or missing folder is a failure, so a wrong corpus path cannot pass silently.
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << dir.path().toStdString();
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        // Only PropertyBroken is caught. It is recorded against the file's name and the loop goes
        // on to the next input. Any other exception escapes the loop, and the entry function's
        // return value is ignored.
        try {
            GetParam().entry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        } catch (const fuzz::PropertyBroken& broken) {
            ADD_FAILURE() << name.toStdString() << ": " << broken.what();
        }
    }
}

// Each name is both the corpus subfolder and the test's name.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         ::testing::Values(Target{"jet_sql", fuzz::JetSql}, Target{"jet_like", fuzz::JetLike},
                                           Target{"jet_date", fuzz::JetDate},
                                           Target{"search_statement", fuzz::SearchStatement}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
