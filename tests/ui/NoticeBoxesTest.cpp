/*
 * Checks that told notices wait in a queue and are shown one after another, while questions are
 * put to the user at once. A recording box stands where a real dialog would open and a map
 * supplies the translations. A test fills translator.texts or box.answer, makes its calls, and
 * reads what arrived in box.shown. Notices get there through ShowTold() or by processing events,
 * so a test that looks earlier finds the list empty.
 */
#include "ui/NoticeBoxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "shell/AppPaths.h"
#include "shell/Translation.h"
#include "support/RecordingBox.h"
#include "support/Scripted.h"

namespace tessel {
namespace {

class NoticeBoxesTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& shown : box.shown)
      texts.push_back(shown.text);
    return texts;
  }

  // The order of these members matters: texts is built from translator, and boxes from box and
  // texts, so boxes has to come last.
  test::RecordingBox box;
  test::MapTranslator translator;
  UserTexts texts{translator};
  NoticeBoxes boxes{box, texts};
};

TEST_F(NoticeBoxesTest, EachKindHasItsCaptionInTheUsersLanguageAndItsIcon) {
  translator.texts = {{"Message", "Meldung"}, {"Warning", "Warnung"}, {"Error", "Fehler"}};
  boxes.Tell(Notice::Message("saved", "owner only"));
  boxes.Tell(Notice::Warning("folder"));
  boxes.Tell(Notice::Error("failed"));
  boxes.Tell(Notice::Meter("record"));
  boxes.ShowTold();
  // Rows stand in the order of the Tell calls above. The meter's notice takes the application
  // title, which is not in the translator's map, and no icon.
  const struct {
    const char* caption;
    BoxIcon icon;
  } expected[] = {{"Meldung", BoxIcon::Information},
                  {"Warnung", BoxIcon::Warning},
                  {"Fehler", BoxIcon::Error},
                  {kApplicationTitle, BoxIcon::None}};
  // Stops the test here on a wrong count, because the loop below indexes four entries.
  ASSERT_EQ(box.shown.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(box.shown[i].caption, expected[i].caption) << i;
    EXPECT_EQ(box.shown[i].icon, expected[i].icon) << i;
    EXPECT_EQ(box.shown[i].buttons, BoxButtons::Ok) << i;
  }
  EXPECT_EQ(box.shown[0].detail, "owner only");
}

TEST_F(NoticeBoxesTest, NoticesWaitForTheLoopAndABoxOpenAtATime) {
  int open = 0;
  int mostOpen = 0;
  box.whileShown = [&] {
    // Counts the boxes open at this moment; a box opened from within the processEvents() below
    // would raise mostOpen to 2.
    mostOpen = std::max(mostOpen, ++open);
    // What a box's own event loop runs: a command that tells more, and the queued drain itself.
    if (box.shown.size() == 1) boxes.Tell(Notice::Error("told while the first was open"));
    QCoreApplication::processEvents();
    --open;
  };
  boxes.Tell(Notice::Message("first"));
  boxes.Tell(Notice::Message("second"));
  EXPECT_TRUE(box.shown.empty()) << "telling never waits for the user";

  QCoreApplication::processEvents();
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"first", "second", "told while the first was open"}));
  EXPECT_EQ(mostOpen, 1) << "no box inside another";

  boxes.Tell(Notice::Message("later"));
  QCoreApplication::processEvents();
  EXPECT_EQ(box.shown.back().text, "later") << "the boxes go on after a drain";
}

TEST_F(NoticeBoxesTest, QuestionsAreAnsweredAtOnceUnderWarning) {
  translator.texts = {{"Warning", "Warnung"}};
  box.answer = BoxAnswer::No;
  EXPECT_FALSE(boxes.Confirm("Sure?"));
  box.answer = BoxAnswer::Yes;
  EXPECT_TRUE(boxes.Confirm("Sure?"));
  box.answer = BoxAnswer::Cancel;
  EXPECT_EQ(boxes.Ask("Overwrite?"), BoxAnswer::Cancel);
  ASSERT_EQ(box.shown.size(), 3u);
  EXPECT_EQ(box.shown[0].caption, "Warnung");
  EXPECT_EQ(box.shown[0].icon, BoxIcon::Question);
  EXPECT_EQ(box.shown[0].buttons, BoxButtons::YesNo);
  // Entry 2 is the Ask call, after the two Confirm calls, and it alone offers Cancel.
  EXPECT_EQ(box.shown[2].buttons, BoxButtons::YesNoCancel);
}

}  // namespace
}  // namespace tessel
