// "DATA\MENUS\GameText.dat": the game's texts, one line each,
// "name|index|language|text". Language 1 (English) holds every text of the
// game's list in load order, so the loader reads it in one pass; language 2
// (French) follows with its own title and the texts translated so far, and
// the English text elsewhere so the game stays usable in it. Format texts are
// written as the game has them built in; the first dialog line is empty.
#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_text_arrays.h"
#include "mkdata.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"

namespace {

using Key = std::pair<std::string, int>;

// Texts written by hand (with the arrays and single texts of
// game_text_arrays.cpp); any text still missing is formed from its name.
const std::map<Key, std::string> &EnglishTexts() {
  // The lambda fills the map the first time this is called and the static keeps it, so later
  // calls, one for each line written, only look things up. Its statements run from top to bottom
  // and each plain assignment replaces an earlier text with the same key, so the last one set is
  // the one that reaches the data file.
  static const std::map<Key, std::string> texts = [] {
    std::map<Key, std::string> t;
    // These two calls have to stay first. They assign into the same map, and run any later they
    // would replace the hand-written texts below instead of being replaced by them.
    AddArrayTexts(t);
    AddScalarTexts(t);
    t[{"gDarvoHanroStr", 0}] = "qrl3d";
    t[{"gLegalText", 1}] = "qrl3d is a golf game written by its own small team.";
    t[{"gLegalText", 2}] = "Every course, golfer, picture, font and sound of this game was made for it; any likeness to real places or people is a coincidence.";
    t[{"gLegalText", 3}] = "The game's program and data may be copied and shared under the terms of the licence that came with them.";
    t[{"gLegalText", 4}] = "The game comes with no warranty of any kind, to the extent the law allows.";
    t[{"gLegalText", 5}] = "Network play uses the servers you choose; nothing is sent anywhere else.";
    t[{"gLegalText", 6}] = "Golfers' names and records are kept only on this computer.";
    t[{"gLegalText", 7}] = "Thanks to everyone who played the early versions and told us what was wrong.";
    t[{"gLegalText", 8}] = "Have a good round.";
    t[{"gOkStr", 0}] = "OK";
    // The message boxes' buttons (entries 10, 11, 12 and 14 of the array).
    t[{"gGameDialogStrings", 11}] = "OK";
    // The entry numbers in the comment above count from zero while the keys here count from one,
    // so entry 11 is key 12. The same step of one explains the "i + 1" in the loops below.
    t[{"gGameDialogStrings", 12}] = "No";
    t[{"gGameDialogStrings", 13}] = "Cancel";
    t[{"gGameDialogStrings", 15}] = "Yes";
    t[{"gGameDialogStrings", 14}] = "Play these holes again?";
    // The leading space belongs to the text, which can then follow a name directly. Neither Escape
    // nor the writer trims blanks.
    t[{"gGameDialogStrings", 17}] = " wins the match!";
    // The in-game settings menu, its range-lie list, the icon bar's help and
    // the questions of saving and quitting.
    const char *settings[20] = {"Score card",      "Standings",        "Save game",        "",
                                "Camera settings", "Game options",     "Play options",     "Preferences",
                                "Mouse swing calibration", "Give up the hole", "Leave the practice hole",
                                "Ball lie",        "New ball and target", "",             "Reset the range",
                                "",                "Give up the hole", "Swing setting",    "Close this menu",
                                "Quit the game"};
    // An empty string marks a place with no text here: i = 3, 13 and 15, so keys 4, 14 and 16 are
    // left alone. They keep what AddArrayTexts gave them, or else get a formed text such as
    // "Settings list 4". Storing "" instead would count as a real, empty text.
    for (int i = 0; i < 20; ++i)
      if (*settings[i]) t[{"gSettingsListStr", i + 1}] = settings[i];
    // The array's size, its strings and the loop's limit must change together. A string too many
    // does not compile, but one too few leaves a null pointer at the end, and a std::string cannot
    // be made from that. This holds for the other fixed-size lists in this function as well.
    const char *lies[11] = {"Tee",   "Fairway",     "Light rough", "Heavy rough", "Fairway bunker", "Greenside bunker",
                            "Fringe", "Hardpan",    "Pine needles", "Uphill lie", "Downhill lie"};
    for (int i = 0; i < 11; ++i) t[{"gRangeLieListStr", i + 1}] = lies[i];
    t[{"gIconHelpText", 2}] = "Settings, score card, saving and quitting";
    t[{"gIconHelpText", 5}] = "Game options";
    t[{"gIconHelpText", 8}] = "Score card";
    t[{"gOpenSettings", 0}] = "Open the settings menu";
    // The shot bar: the shot types, the club pieces' help, the safe and
    // aggressive buttons.
    const char *shotTypes[10] = {"Full Swing", "Punch",     "Knockdown", "Three-Quarter", "Half Swing",
                                 "Stinger",    "Flop Shot", "Bump and Run", "Putt",       "Caddie's Choice"};
    for (int i = 0; i < 10; ++i) t[{"gShotTypeText", i + 1}] = shotTypes[i];
    t[{"gShotTypesHelpText", 0}] = "Choose how to play the shot";
    // The lookup is by exact key, so neighbouring pieces that share a help text still need an
    // entry each: 3 to 5 for choosing a club, 6 to 8 for putting the bag away.
    t[{"gClubHelpText", 3}] = "Choose a club from your bag";
    t[{"gClubHelpText", 4}] = "Choose a club from your bag";
    t[{"gClubHelpText", 5}] = "Choose a club from your bag";
    t[{"gClubHelpText", 6}] = "Put the bag away";
    t[{"gClubHelpText", 7}] = "Put the bag away";
    t[{"gClubHelpText", 8}] = "Put the bag away";
    t[{"gClubHelpText", 9}] = "A longer club";
    t[{"gClubHelpText", 12}] = "A shorter club";
    t[{"gBallSafeAggrHelpText", 1}] = "Play it safe: your caddie sets up the shot";
    t[{"gBallSafeAggrHelpText", 2}] = "Go for it: your caddie sets up a bold shot";
    // The sentence names the buttons by their captions, which are keys 11 (OK), 12 (No) and 13
    // (Cancel) above. If a caption is reworded, this text and gExitResumestr have to follow.
    t[{"gGameDialogStrings", 2}] = "This game was saved before. Save over it (OK), as a new game (No), or cancel?";
    t[{"gGameDialogStrings", 3}] = "The game was saved.";
    // The %d is a printf-style place for one whole number and goes into the file untouched. A new
    // wording should keep exactly one of them.
    t[{"gGameDialogStrings", 4}] = "The game was saved. You have %d saved games.";
    t[{"gGameDialogStrings", 5}] = "The game could not be saved: there is no free saved-game number left.";
    t[{"gGameDialogStrings", 6}] = "Quit this game?";
    t[{"gGameDialogStrings", 7}] = "Give up this hole?";
    t[{"gGameDialogStrings", 9}] = "Leave this online game? Your round will not be posted.";
    t[{"gGameDialogStrings", 16}] = "Give up this hole for your team?";
    t[{"gExitResumestr", 0}] = "End your round here (OK), keep playing (Cancel), or leave the game (No)?";
    t[{"gNESKEndTournStr", 0}] = "Leave the tournament? You cannot come back to it.";
    t[{"gScoringLabel", 20}] = "AS";
    // The space in front is part of the label, so it can be set straight after a figure.
    t[{"gScoringLabel", 22}] = " UP";
    t[{"gNotEnoughPlayersToContinue", 0}] = "There are not enough players left to continue.";
    t[{"gOkString", 0}] = "OK";
    t[{"gCancelStr", 0}] = "Cancel";
    t[{"gContinueStr", 0}] = "Continue";
    t[{"gQuitStr", 0}] = "Quit";
    t[{"gOnStr", 0}] = "On";
    t[{"gOffStr", 0}] = "Off";
    t[{"gNoneStr", 0}] = "None";
    t[{"gSureQuitStr", 0}] = "Are you sure you want to quit?";
    t[{"gCriticalErrorStr", 0}] = "A critical error has occurred.";
    t[{"gMinusSignStr", 0}] = "-";
    t[{"gPlusSignStr", 0}] = "+";
    t[{"gLeftArrowStr", 0}] = "<";
    t[{"gRightArrowStr", 0}] = ">";
    t[{"gOuttaHere", 0}] = "The predicted shot does not come to rest: it is not shown whole.";
    // Clubs 0-19 run from the longest to the shortest, woods and irons
    // interleaved as the swing and the shot set-up group them: woods 0-3, 6,
    // 9 and 11; irons 4, 5, 7, 8, 10 and 12-15; wedges 16-19; the putter 20.
    const char *clubs[21] = {"Driver", "2 Wood", "3 Wood", "4 Wood",         "1 Iron",    "2 Iron",     "5 Wood",
                             "3 Iron", "4 Iron", "7 Wood", "5 Iron",         "9 Wood",    "6 Iron",     "7 Iron",
                             "8 Iron", "9 Iron", "Pitching Wedge", "Gap Wedge", "Sand Wedge", "Lob Wedge", "Putter"};
    // The keys are one higher than the club numbers above: the 7 Wood is club 9 and gets key 10,
    // the putter is club 20 and gets key 21. Reordering the list would put names on the wrong
    // clubs.
    for (int i = 0; i < 21; ++i) t[{"ClubNames", i + 1}] = clubs[i];
    const char *months[12] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};
    // The key is the calendar number of the month, so March, at i = 2, gets key 3.
    for (int i = 0; i < 12; ++i) t[{"gToken_tbl_month", i + 1}] = months[i];
    // The keywords of the schedule and roster files.
    const std::pair<const char *, std::vector<const char *>> keywords[] = {
        {"gToken_tbl_str", {"Event", "Rounds", "Date", "Course", "Notes", "Rating", "Driving", "Putting"}},
        {"gToken_tbl_wind", {"Wind", "Calm", "Breezy", "Strong", "Gusts"}},
        {"gToken_tbl_fairway", {"Fairways", "Dry", "Normal", "Damp"}},
        {"gToken_tbl_rough", {"Rough", "Light", "Heavy"}},
        {"gToken_tbl_greens", {"Greens", "Slow", "Normal", "Fast"}},
        {"gToken_tbl_opponents", {"Opponents", "Novice", "Amateur", "Pro", "Expert", "Champion"}},
        {"gToken_tbl_switch", {"On", "Off"}}};
    // Each table is numbered from 1 by its own length, so a word can be added to a list without
    // touching the loop. In the wind, fairway, rough, greens and opponents tables the first word
    // is the subject and the values start at key 2: "Calm" is gToken_tbl_wind 2. An added word
    // still reaches the file only if GameTextNames covers its index.
    for (const auto &[table, words] : keywords)
      for (size_t i = 0; i < words.size(); ++i) t[{table, static_cast<int>(i) + 1}] = words[i];
    const char *modes[7] = {"Resolution", "640 x 480", "800 x 600", "1024 x 768", "1280 x 1024", "1600 x 1200",
                            "Automatic"};
    // Key 1 is the caption and the choices begin at key 2, so "1024 x 768" is key 4 and
    // "Automatic" key 7.
    for (int i = 0; i < 7; ++i) t[{"gDisplayModeText", i + 1}] = modes[i];
    const char *numbers[20] = {"one",    "two",     "three",    "four",     "five",    "six",       "seven",
                               "eight",  "nine",    "ten",      "eleven",   "twelve",  "thirteen",  "fourteen",
                               "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    // With i + 1 as the key, each word stands under its own value: "five" is key 5.
    for (int i = 0; i < 20; ++i) t[{"gCountingNumbersStr", i + 1}] = numbers[i];
    // The prompts the data folders and the course catalogue show, as they
    // have them built in.
    const DataFolderTexts prompts;
    // The texts are read from a default-made DataFolderTexts, not typed again, so a prompt
    // reworded there changes in the data file the next time it is written.
    t[{"gInsertGameCDStr", 0}] = prompts.insertGameCd;
    t[{"gInsertCourseCDStrSuffix", 0}] = prompts.insertCourseCdSuffix;
    t[{"gMissingGolferPrefix", 0}] = prompts.missingGolferPrefix;
    t[{"gGolferNotAvailable", 0}] = prompts.golferNotAvailable;
    t[{"gAddOnGolferNotFoundStr", 0}] = prompts.addOnGolferNotFound;
    t[{"gBaseGolferNotFoundStr", 0}] = prompts.baseGolferNotFound;
    t[{"gHardDriveFullAndBewareSwapStr", 0}] = prompts.hardDriveFullAndBewareSwap;
    // The text ends in a space so that more words can be joined straight to it.
    t[{"gInsertCourseCDStr", 0}] = "Please insert the disc ";
    // An empty text that is present differs from one that is missing: EnglishText finds this entry
    // and returns "", where a missing one would become "Dialog 1". Escape then writes it as a
    // visible mark.
    t[{"gDialogStr", 1}] = "";  // filled by the dialog that uses it
    // The 3-D detail options screen.
    t[{"gDialogStr", 45}] = "3-D Detail";
    // The dialog array is filled here only at the keys this screen needs, hence the gaps in the
    // numbers. An index that no table sets still gets a line, with a text formed from its name,
    // such as "Dialog 46".
    t[{"gDialogStr", 47}] = "Fog Density";
    t[{"gDialogStr", 49}] = "Object Detail";
    t[{"gDialogStr", 50}] = "Terrain Detail";
    t[{"gDialogStr", 21}] = "Off";
    t[{"gDialogStr", 93}] = "Low";
    t[{"gDialogStr", 94}] = "Medium";
    t[{"gDialogStr", 95}] = "High";
    t[{"gDialogStr", 96}] = "Maximum";
    t[{"gDialogStr", 121}] = "OK";
    // These repeat the words of gDialogStr 93 to 95 under names of their own, so a new wording has
    // to be made in both places. FrenchTexts translates these three but not the dialog entries,
    // which stay English in language 2.
    t[{"gLowSingular", 0}] = "Low";
    t[{"gMedSingular", 0}] = "Medium";
    t[{"gHighSingular", 0}] = "High";
    t[{"gStrChooseFromList", 0}] = "Choose from the lists";
    t[{"gResetString", 0}] = "Reset";
    t[{"g3dOptionsHelp", 3}] = "Put the detail back to what suits this computer";
    t[{"g3dOptionsHelp", 4}] = "How far the fog lets you see";
    t[{"g3dOptionsHelp", 5}] = "How many trees and objects are drawn";
    t[{"g3dOptionsHelp", 6}] = "How finely the ground is drawn";
    t[{"gGoMainMenuHelp", 0}] = "Back to the main menu";
    t[{"gCancelHelp", 0}] = "Leave without keeping the changes";
    t[{"gContinueHelp", 0}] = "Keep the changes";
    // The main menu.
    t[{"gStrMainMenu", 0}] = "Main Menu";
    t[{"gStrPlayNow", 0}] = "Play Now";
    t[{"gStrNewGame", 0}] = "New Game";
    t[{"gStrOnlineGames", 0}] = "Online Games";
    t[{"gStrKelmCup", 0}] = "Team Cup";
    t[{"gStrSavedGames", 0}] = "Saved Games";
    t[{"gStrInsideKVSports", 0}] = "Behind the Game";
    t[{"gStrOptions", 0}] = "Options";
    t[{"gStrExit", 0}] = "Exit";
    // The six numbered helps follow the order of the captions above, from Play Now (1) to Behind
    // the Game (6). The helps for preferences and for leaving are single texts with index 0.
    t[{"gMainMenuHelp", 1}] = "Play at once with the last game's settings";
    t[{"gMainMenuHelp", 2}] = "Choose a game, its golfers and its course";
    t[{"gMainMenuHelp", 3}] = "Play against golfers on the network";
    t[{"gMainMenuHelp", 4}] = "Two teams play for the cup";
    t[{"gMainMenuHelp", 5}] = "Go on with a saved game";
    t[{"gMainMenuHelp", 6}] = "Watch the film about the game";
    t[{"gPreferHelp", 0}] = "Sound, display and game preferences";
    t[{"gQuitHelp", 0}] = "Leave the game";
    t[{"gVideoDowngradedStr", 0}] =
        "The display could not be set up as chosen; the game uses a smaller display mode instead.";
    t[{"gNotEnoughPlayers", 0}] = "Please choose at least one golfer.";
    t[{"gNotEnoughSkinsPlayers", 0}] = "Skins needs at least two golfers.";
    t[{"gNotEnoughMatchPlayPlayers", 0}] = "Match play needs two golfers.";
    t[{"gOnlyTwoPlayersStr", 0}] = "Match play is for two golfers only.";
    t[{"gNotEnoughFourBallPlayers", 0}] = "Four-ball needs at least three golfers.";
    t[{"gNotEnoughFoursomesPlayers", 0}] = "Foursomes needs at least three golfers.";
    t[{"gNotEnoughShootoutPlayers", 0}] = "A shoot-out needs four golfers.";
    t[{"gWrongNumberOfProAmPlayersStr", 0}] = "A pro-am is played by two or four golfers.";
    // The game-mode screen.
    t[{"gStrGames", 0}] = "Games";
    t[{"gStrChooseGameDesc", 0}] = "Choose a game and its options";
    t[{"gStrBack", 0}] = "Back";
    t[{"gStrContinue", 0}] = "Continue";
    t[{"gGameModesStr", 0}] = "Game";
    t[{"gOptionsStr", 0}] = "Options";
    t[{"gGameModesListStr", 0}] = "The kinds of game to play";
    t[{"gMainModeNames", 12}] = "Driving Range";
    const char *modeNames[13] = {"Golf",     "Practice",   "Stroke Play", "Tournament", "Pro-Am",
                                 "Scheduled Event", "Season Tour", "Skins", "Match Play", "Foursomes",
                                 "Four-Ball", "Shoot-Out", "Team Cup"};
    // The names and the descriptions below are numbered in different orders, so one index does not
    // serve both: Skins is name 8 but description 5, and Pro-Am is name 5 but description 12. Of
    // the thirteen only the Team Cup has the same key, 13, in both.
    for (int i = 0; i < 13; ++i) t[{"gModeName", i + 1}] = modeNames[i];
    const char *descriptions[13] = {
        "Play the holes you choose as often as you like, with nobody keeping score.",
        "Every stroke counts: the golfer with the fewest strokes over the round wins.",
        "One to four rounds against a field of professionals, with a leaderboard after each.",
        "A multi-course event played over the courses of its schedule.",
        "Each hole is worth money; a halved hole carries its value over to the next.",
        "Two golfers play hole against hole; the one with more holes won takes the match.",
        "Two pairs, each pair playing one ball with alternate shots.",
        "Two pairs; the better score of each pair counts on every hole.",
        "Four golfers, three holes: the highest score on a hole is out.",
        "Hit balls on the range and watch where they land.",
        "A season of events on tour; earn your card at the qualifying school.",
        "A professional and an amateur play together against the other pairs.",
        "Two teams play matches for the cup."};
    // This order starts with practice and puts the driving range, which has no entry among the
    // thirteen names above, at key 10. Keep each sentence in its place when rewording.
    for (int i = 0; i < 13; ++i) t[{"gModeDescription", i + 1}] = descriptions[i];
    t[{"gStrokeTypes", 1}] = "18 Holes";
    t[{"gStrokeTypes", 2}] = "Front Nine";
    t[{"gStrokeTypes", 3}] = "Back Nine";
    const char *seconds[11] = {"10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"};
    // Both the name and the text are put together from the number: "10" gives the variable
    // g10secStr and the text "10 seconds". The first std::string is needed because two C strings
    // cannot be joined with +.
    for (const char *sec : seconds) t[{std::string("g") + sec + "secStr", 0}] = std::string(sec) + " seconds";
    t[{"gAuto", 0}] = "Auto";
    t[{"gRoundsStr2", 0}] = "Rounds";
    t[{"gHolesStr", 0}] = "Holes";
    t[{"gShotClockStr", 0}] = "Shot Clock";
    t[{"gFastPlayStr", 0}] = "Fast Play";
    t[{"gOpponentsStr", 0}] = "Opponents";
    t[{"gLevelStr", 0}] = "Level";
    t[{"gWindStr", 0}] = "Wind";
    t[{"gWindGustsStr", 0}] = "Gusts";
    t[{"gFairwayStr", 0}] = "Fairways";
    t[{"gRoughStr", 0}] = "Rough";
    t[{"gGreensStr", 0}] = "Greens";
    // The golfer selection screen.
    t[{"gStrGolfers", 0}] = "Golfers";
    t[{"gStrNetGolfers", 0}] = "Network Golfers";
    t[{"gStrChooseGolferDesc", 0}] = "Choose who plays";
    t[{"gStrAvailableGolfers", 0}] = "Available";
    t[{"gStrSelectedGolfers", 0}] = "Playing";
    t[{"gStrTeeOff", 0}] = "Tee Off";
    t[{"gStrCapNew", 0}] = "New";
    t[{"gStrCapEdit", 0}] = "Edit";
    t[{"gStrCapDelete", 0}] = "Delete";
    t[{"gStrCapStats", 0}] = "Stats";
    t[{"gAddStr", 0}] = "Add";
    t[{"gStrRemove", 0}] = "Remove";
    t[{"gPlayerInitialForGolferScreen", 0}] = "Person";
    t[{"gCPUInitialForGolferScreen", 0}] = "Computer";
    t[{"gRosterInstructionsStr", 0}] = "Click New to make a golfer";
    t[{"gGolferDiskErrStr", 0}] = "The golfer's file could not be read or made.";
    t[{"gStatisticsStr", 0}] = "Statistics";
    // The course, event, practice and driving-range screens.
    t[{"gStrCourses", 0}] = "Courses";
    t[{"gStrChooseCourseDesc", 0}] = "Choose where to play";
    t[{"gStrAvailableCourses", 0}] = "Installed courses";
    t[{"gTeeOffHelp", 0}] = "Start the game on this course";
    t[{"gCoursesHelp", 0}] = "The courses you can play";
    t[{"gCoursesListStr", 0}] = "The courses the cup can be played on";
    t[{"gKelmCupVenue", 0}] = "Venue";
    t[{"gPleaseInsertCDToPlayThisCourse", 0}] =
        "This course's files are on its own disc. Please insert that disc to play it.";
    t[{"gStrMultiCourse", 0}] = "Events";
    t[{"gStrChooseCourses", 0}] = "Choose an event";
    t[{"gMultiCoursesListStr", 0}] = "Ready to play";
    t[{"gMultiCoursesListStr2", 0}] = "Needs the";
    t[{"gHoleChoiceHelp", 0}] = "Choose the holes to practise";
    t[{"gPracticeTeeoffHelp", 0}] = "Start practising the holes chosen";
    t[{"gParStr", 0}] = "Par";
    const char *holeChoices[8] = {"Front Nine", "Back Nine", "All Holes", "Par 3s",
                                  "Par 4s",     "Par 5s",    "None",      "Invert"};
    // Eight choices in the order of their keys: the two nines and all holes at 1 to 3, the pars at
    // 4 to 6, then "None" at 7 and "Invert" at 8.
    for (int i = 0; i < 8; ++i) t[{"gHoleChoiceText", i + 1}] = holeChoices[i];
    const char *rangeGames[6] = {"Open Range", "Closest to the Pin", "Target Practice",
                                 "Hit as many balls as you like",
                                 "Land each ball as near the flag as you can",
                                 "Score points on the range's targets"};
    // The first three strings are the games and the last three describe them in the same order, so
    // the description of game k is key k + 3: "Closest to the Pin" is 2 and its description 5. A
    // new game would shift the second half.
    for (int i = 0; i < 6; ++i) t[{"gDrivingRangeGameStrings", i + 1}] = rangeGames[i];
    // The statistics page: captions 1-16, the no-value text 19, the title 23.
    const char *captions[16] = {"Longest drive:", "Average drive:", "Fairways hit:", "Greens in regulation:",
                                "Putts per green:", "Strokes per round:", "Best round:", "Holes under par:",
                                "Scrambling:", "Holes in one:", "Eagles:", "Birdies:", "Tournaments won:",
                                "Money won:", "Events played:", "Tour money:"};
    // The loop fills keys 1 to 16 only. The two lines after it set 19 and 23 by hand, and the
    // numbers between are not set here.
    for (int i = 0; i < 16; ++i) t[{"gStatisticString", i + 1}] = captions[i];
    t[{"gStatisticString", 19}] = "-";
    // The trailing space is kept in the file, so a golfer's name can be added directly.
    t[{"gStatisticString", 23}] = "Statistics of ";
    // The credits: four section titles and 42 group headers.
    t[{"gDevelopmentTeam", 0}] = "The people who made it";
    const char *titles[4] = {"Development", "Art and Sound", "Courses and Golfers", "Thanks"};
    for (int i = 0; i < 4; ++i) t[{"gCreditTitle", i + 1}] = titles[i];
    const char *headers[42] = {
        "Lead Programmer", "Game Programming", "Physics", "Renderer", "Network Play", "Interface",
        "Tools", "Sound Programming", "Testing Lead", "Testing", "Art Direction", "Golfer Art",
        "Course Art", "Interface Art", "Animation", "Music", "Sound Effects", "Commentary",
        "Voices", "Film", "Course Design", "Course Building", "Golfer Motion", "Production",
        "Golf Advisers", "Statistics", "Writing", "Translation", "Producer", "Associate Producer",
        "Quality", "Support", "Manual", "Packaging", "Operations", "Marketing", "Web Site",
        "Community", "Legal", "Friends and Families", "Early Players", "Special Thanks"};
    // The headers run on from 1 to 42 across the four section titles, with nothing in this table
    // to say where a section ends. Inserting one in the middle renumbers all that follow.
    for (int i = 0; i < 42; ++i) t[{"gCreditHeader", i + 1}] = headers[i];
    // The computer golfer's advice, stage by stage (entry 9 is not shown).
    const char *advice[9] = {"Reading the green...",   "The line to the hole",  "Allowing for the break",
                             "Planning the shot: where the ball should land",  "Allowing for the wind",
                             "Aim here",               "Adding spin",           "Adding top or back spin",
                             "Ready"};
    for (int i = 0; i < 9; ++i) t[{"gAIDisplayString", i + 1}] = advice[i];
    // The golfer editor and the club selection screen.
    t[{"gNeedNameStr", 0}] = "Please give your golfer a name.";
    t[{"gNameUsedProStr", 0}] = "That name belongs to one of the professionals. Please choose another.";
    t[{"gNameReservedStr", 0}] = "That name is kept for the people who run the games. Please choose another.";
    t[{"gNameUsedAmateurStr", 0}] = "Another golfer already has that name. Please choose another.";
    t[{"gNameUsedNetStr", 0}] = "Another network golfer already has that name. Please choose another.";
    t[{"gGenericGolferNameStr", 0}] = "Golfer";
    t[{"GolferEditMenuStr", 1}] = "New Golfer";
    t[{"GolferEditMenuStr", 2}] = "Edit Golfer";
    t[{"QRLTourGolferEditMenuStr", 1}] = "New Tour Golfer";
    t[{"QRLTourGolferEditMenuStr", 2}] = "Edit Tour Golfer";
    t[{"gCreateNetGolferStr", 0}] = "New Network Golfer";
    t[{"gEditNetGolferStr", 0}] = "Edit Network Golfer";
    t[{"gStrChooseSettings", 0}] = "Name your golfer and choose how it plays";
    t[{"gEditName", 0}] = "Name";
    t[{"gGolferNameHelp", 0}] = "Type the golfer's name, up to 15 letters";
    t[{"gGolferAnimationsStr", 0}] = "Looks like";
    t[{"gStrSetup", 0}] = "Settings";
    t[{"gStrCustomizeClubs", 0}] = "Customize Clubs";
    t[{"gChooseClubsHelp", 0}] = "Choose the clubs in the bag, how hard each is played and its shot shape";
    t[{"gCaddieAnimationsStr", 0}] = "Caddie";
    const char *caddies[4] = {"Mac", "Birdie", "Sandy", "Chip"};
    for (int i = 0; i < 4; ++i) t[{"gCaddieName", i + 1}] = caddies[i];
    const char *levels[5] = {"Beginner", "Amateur", "Pro", "One-Click", "Custom"};
    for (int i = 0; i < 5; ++i) t[{"gLevels", i + 1}] = levels[i];
    const std::pair<const char *, const char *> options[] = {
        {"gShaftStr", "Shaft"}, {"gFlexStr", "Flex"}, {"gRegularStr", "Regular"}, {"gStiffStr", "Stiff"},
        {"gTeeStr", "Tees"}, {"gRedTeeStr", "Red"}, {"gWhiteTeeStr", "White"}, {"gBlueTeeStr", "Blue"},
        {"gBlackTeeStr", "Black"}, {"gTapinsStr", "Tap-ins"}, {"gRiskMeterStr", "Risk meter"},
        {"gPowerGuideStr", "Power guide"}, {"gTargetingArcStr", "Targeting"}, {"gUnadjustedStr", "Unadjusted"},
        {"gAdjustedForLieStr", "By the lie"}, {"gClubCaddieStr", "Club caddie"},
        {"gGreenReaderStr", "Green reader"}, {"gPuttingArrowStr", "Putting arrow"},
        {"gPuttingCaddieStr", "Putting caddie"}, {"gMulligansStr", "Mulligans"}, {"gOnePerNineStr", "One per nine"},
        {"gHandicapStr", "Handicap"}, {"gCourseManagementStr", "Course management"}, {"SwingTypeStr", "Swing"},
        {"ThreeClickStr", "Three-click"}, {"ProTouchStr", "Pro touch"}, {"g1ClickSetting", "One-click"},
        {"gKelmCupTeam", "Cup team"}, {"gUnitedStatesTeam", "United States"},
        {"gInternationalTeam", "International"}};
    // These are single texts, so all get index 0. The names are used exactly as listed; a few,
    // such as SwingTypeStr, have no leading "g", and adding one would make a key nobody looks up.
    for (const auto &[name, text] : options) t[{name, 0}] = text;
    const char *editHelp[15] = {
        "Beginner, Amateur and Pro set every option below; One-Click swings with a single click",
        "A flexible shaft forgives more; a stiff one flies further when struck well",
        "The tees this golfer plays from",
        "Short putts are holed for you",
        "Shows how much the shot risks",
        "Marks the power the swing needs",
        "Whether the aim allows for the ball's lie",
        "The caddie picks the club for each shot",
        "Shows the slopes of the green",
        "Shows the line of the putt",
        "The caddie suggests the strength of each putt",
        "Take a shot again after a bad one",
        "Strokes this golfer gets over the round",
        "The caddie suggests where to play each shot",
        "Three clicks, or the pro touch of the mouse swing"};
    // Key 1 explains the skill levels by name, so it has to agree with the gLevels texts above;
    // the other fourteen explain one option each.
    for (int i = 0; i < 15; ++i) t[{"gGolferEditHelp", i + 1}] = editHelp[i];
    t[{"gTooManyClubsStr", 0}] = "A bag holds 14 clubs at most. Take one out first.";
    t[{"gClubSelectionStr", 0}] = "Click a club to put it in the bag or take it out";
    t[{"gClubRangeHelp", 0}] = "How hard the club is played: its share of the full distance";
    t[{"gClubTrajectoryHelp", 0}] = "The shape of the club's shots: click to change it";
    const char *clubScreen[8] = {"3 Wood", "Choose the clubs in your bag", "Club", "Shape", "Strength",
                                 "Half", "3/4", "Full"};
    // Key 1 is a sample club name, 2 the instruction, 3 to 5 the column captions and 6 to 8 the
    // strengths from half to full.
    for (int i = 0; i < 8; ++i) t[{"gModelGameStrings", i + 1}] = clubScreen[i];
    // The built-in texts replace whatever was set above under the same name with index 0. To
    // change one of those, change it in the fallback table, since an assignment earlier in this
    // function would be lost. Assignments further down still win over it.
    for (const GameTextFallback &f : GameTextFallbacks()) t[{f.name, 0}] = f.builtIn;
    // Formats carry their own index, so they can replace single entries of an array. They come
    // after the fallbacks and win where both have the same key.
    for (const GameTextFormat &f : GameTextFormats()) t[{f.name, f.index}] = f.builtIn;
    // The after-shot menu, its replay cameras, saving a shot and the shot
    // banners.
    const char *menuBar[14] = {"Continue", "Mulligan", "Gimme", "Replay", "Replay camera", "Save shot",
                               "Pick up", "Drop", "Stroke and distance", "", "", "", "", "Pick up"};
    // The menu's texts start at key 4, so i = 0, "Continue", is key 4 and "Stroke and distance",
    // at i = 8, is key 12. The four empty strings leave keys 13 to 16 unset here, and the second
    // "Pick up", at i = 13, lands on key 17.
    for (int i = 0; i < 14; ++i)
      if (*menuBar[i]) t[{"gMenuBarString", i + 4}] = menuBar[i];
    t[{"gReplayListStr", 1}] = "Shot cameras";
    t[{"gReplayListStr", 2}] = "Ball camera";
    t[{"gReplayListStr", 3}] = "Reverse ball camera";
    // Key 4 is passed over on purpose of the numbering: this camera is entry 5, and moving it up
    // to close the gap would put its name on another entry.
    t[{"gReplayListStr", 5}] = "Gallery camera";
    t[{"gSaveShotString", 1}] = "My shot";
    // It ends in a space so that the name of the saved shot can follow.
    t[{"gSaveShotString", 2}] = "The shot was saved as ";
    t[{"gSaveShotString", 3}] = "Name this shot";
    t[{"gSaveShotString", 4}] = "There is not enough room on the disk to save the shot.";
    t[{"gSaveShotString", 5}] = "The shot could not be saved.";
    t[{"gGameUIStrings", 34}] = "Replay";
    t[{"gWaterHazardStr", 0}] = "Water Hazard";
    t[{"gOutOfBoundsStr", 0}] = "Out of Bounds";
    t[{"gShotStr", 0}] = "shot";
    // A Spanish text under a variable name of its own, not a language of the file. It is handled
    // like any other English entry, and having no French one it reads the same in both languages.
    t[{"gShotStr_Sp", 0}] = "Golpe de";
    t[{"gDistToPinStr", 0}] = "to the pin";
    t[{"gInTheHoleStr", 0}] = "In the hole!";
    // The same key and text were set with the practice screen's texts. This later assignment is
    // the one that counts, so a new wording has to be made here.
    t[{"gParStr", 0}] = "Par";
    t[{"gBogieStr", 0}] = "Bogey";
    t[{"gDoubleBogieStr", 0}] = "Double Bogey";
    t[{"gTripleBogieStr", 0}] = "Triple Bogey";
    t[{"gBirdieStr", 0}] = "Birdie!";
    t[{"gEagleStr", 0}] = "Eagle!";
    t[{"gDoubleEagleStr", 0}] = "Double Eagle!";
    t[{"gHoleInOneStr", 0}] = "Hole in One!";
    t[{"gStrokeLimitStr", 0}] = "Stroke limit reached";
    t[{"gSkinCarriesOverStr", 0}] = "The skin carries over";
    t[{"gWinsSkinStr", 0}] = "wins";
    t[{"gSkinsWorthStr", 0}] = "skins worth";
    t[{"gIsEliminatedStr", 0}] = "is eliminated";
    t[{"gPushStr", 0}] = "Push";
    t[{"gSingleWinsPointStr", 0}] = "wins the hole";
    t[{"gTeamWinsPointStr", 0}] = "win the hole";
    t[{"gPickUpStr", 0}] = "Picked up";
    t[{"gDarvoChargeStr2", 0}] = "Fully charged!";
    return t;
  }();
  return texts;
}

// Only the texts that differ from English by translation need an entry; WriteGameText lays them
// over the English ones by exact name and index. A key that GameTextNames does not cover has no
// effect. The strings are plain ASCII, without accents, and go out byte for byte.
const std::map<Key, std::string> &FrenchTexts() {
  static const std::map<Key, std::string> texts = {
      {{"gDarvoHanroStr", 0}, "qrl3d - version francaise"},
      {{"gOkStr", 0}, "OK"},
      {{"gCancelStr", 0}, "Annuler"},
      {{"gContinueStr", 0}, "Continuer"},
      {{"gQuitStr", 0}, "Quitter"},
      {{"gOnStr", 0}, "Oui"},
      {{"gOffStr", 0}, "Non"},
      {{"gNoneStr", 0}, "Aucun"},
      {{"gSureQuitStr", 0}, "Voulez-vous vraiment quitter ?"},
      {{"gQRLTourErrorStr", 0}, "Erreur qrl3d"},
      {{"gLowSingular", 0}, "Basse"},
      {{"gMedSingular", 0}, "Moyenne"},
      {{"gHighSingular", 0}, "Haute"},
  };
  return texts;
}

// "gClubRangeHelp" -> "Club range help"; entries of an array get their number.
std::string TextFromName(const std::string &name, int index) {
  // The name is first stripped of its prefix and one suffix, then cut into words, and the words
  // are joined again as a sentence. For example "gStrPlayNow" becomes "PlayNow", then "Play" and
  // "Now", then "Play now".
  std::string base = name;
  // The "g" goes only when a capital or a digit follows, so a name that merely begins with that
  // letter keeps it. The casts matter because the character tests are undefined for negative char
  // values.
  if (base.size() > 1 && base[0] == 'g' && (std::isupper(static_cast<unsigned char>(base[1])) ||
                                            std::isdigit(static_cast<unsigned char>(base[1]))))
    base.erase(0, 1);
  // The capital after "Str" tells the prefix from a word that begins the same way: "StrPlayNow"
  // loses it, while "StrokeTypes" has an "o" there and stays whole. The size test keeps base[3]
  // inside the name.
  if (base.rfind("Str", 0) == 0 && base.size() > 3 && std::isupper(static_cast<unsigned char>(base[3])))
    base.erase(0, 3);
  // At most one suffix is removed, because of the break, and never the whole name, because the
  // name must be longer than the suffix. "DialogStr" becomes "Dialog"; "DrivingRangeGameStrings"
  // ends in "s" and is left as it is.
  for (const char *suffix : {"String", "Str"}) {
    const std::string s(suffix);
    if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0) {
      base.erase(base.size() - s.size());
      break;
    }
  }
  // Words break at a lower-case letter before a capital, between letters
  // and digits, before the last capital of an acronym and at "_".
  auto kind = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? 0 : std::isupper(static_cast<unsigned char>(c)) ? 1 : 2; };
  // Starting with one empty word means parts.back() is valid from the first character on.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < base.size(); ++i) {
    const char c = base[i];
    // The underscore ends a word and is itself dropped. Two in a row, or one at either end, leave
    // an empty word, which the joining loop skips.
    if (c == '_') {
      parts.emplace_back();
      continue;
    }
    // Right after an underscore the current word is empty and the previous character is the
    // underscore, which kind would take for a lower-case letter. No comparison is made then, as
    // the break is already there.
    if (i > 0 && !parts.back().empty()) {
      const int a = kind(base[i - 1]), b = kind(c);
      // A capital after a capital starts a new word only if a lower-case letter follows. In
      // "QRLTourError" the "T" has "L" before it and "o" after it, so the words are "QRL", "Tour"
      // and "Error". The bound on i + 1 covers a name that ends in capitals.
      const bool acronymEnd = a == 1 && b == 1 && i + 1 < base.size() && kind(base[i + 1]) == 2;
      // The digit test works in both directions, so "3dOptionsHelp" is cut into "3", "d",
      // "Options" and "Help" and reads "3 d options help".
      if ((a == 2 && b == 1) || (a == 0) != (b == 0) || acronymEnd) parts.emplace_back();
    }
    parts.back() += c;
  }
  std::string words;
  for (std::string w : parts) {
    if (w.empty()) continue;
    // Only a capital followed by a lower-case letter is made small. Acronyms keep their form, so
    // "CPUInitialForGolferScreen" gives "CPU initial for golfer screen".
    const bool capitalized = w.size() > 1 && kind(w[0]) == 1 && kind(w[1]) == 2;
    if (capitalized) w[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
    if (!words.empty()) words += ' ';
    words += w;
  }
  // This happens when nothing but underscores was left to split. The untouched name is used so
  // that the line still has a text.
  if (words.empty()) words = name;
  // The joining loop has made the first word small as well, so the sentence gets its capital back
  // here.
  words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  // Index 0 stands for a single text and adds no number. For arrays the number keeps formed texts
  // of one name apart.
  if (index > 0) words += " " + std::to_string(index);
  return words;
}

// Newlines travel as "\n"; an empty text as "\0".
std::string Escape(const std::string &text) {
  // The result is two characters, a backslash and a zero, not a null byte. It gives an empty text
  // something to show in the last field of its line.
  if (text.empty()) return "\\0";
  std::string out;
  for (char c : text) {
    // Each text has to stay on one line of the file, so a newline becomes a backslash and an "n".
    // Other characters, backslashes and bars among them, pass through unchanged.
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Gives a text for any name and index: the one in the table if the exact key is there, even if it
// is empty, and otherwise one formed from the name. The writer therefore needs no case for a
// missing text.
std::string EnglishText(const char *name, int index) {
  const auto &t = EnglishTexts();
  const auto it = t.find({name, index});
  return it != t.end() ? it->second : TextFromName(name, index);
}

// Returns false with the path and reason in error if the file cannot be opened or written; on
// success error is left alone. The menus folder must already exist under root, since opening a
// file does not create folders. An older GameText.dat is emptied as soon as the open succeeds.
bool WriteGameText(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path path = root / gDataFolderName / gMenusFolderName / "GameText.dat";
  // Binary mode keeps the "\r\n" written below as those two bytes. In text mode Windows would add
  // another carriage return before each newline.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = path.string() + ": cannot be written";
    return false;
  }
  const auto &french = FrenchTexts();
  // The language is the outer loop, so the complete list is written in English before it is
  // repeated in the same order for French. Swapping the loops would mix the two.
  for (int language : {1, 2}) {
    // GameTextNames decides which lines exist and in what order, not the text maps, which are
    // sorted by key. A text set above for a name or index outside this list is never written.
    for (const GameTextName &n : GameTextNames()) {
      for (int32_t k = 0; k < n.count; ++k) {
        // An array's numbers start at its firstIndex: with firstIndex 1 and count 3 the lines are
        // 1, 2 and 3. A count of 0 writes none.
        const int index = n.firstIndex + k;
        // The English text is fetched in both passes, so in the second it is already in place
        // wherever French has no entry.
        std::string text = EnglishText(n.name, index);
        if (language == 2) {
          const auto it = french.find({n.name, index});
          if (it != french.end()) text = it->second;
        }
        // The French line for gCancelStr, for instance, is "gCancelStr|0|2|Annuler". Only the text
        // passes through Escape; the names go out as listed.
        out << n.name << '|' << index << '|' << language << '|' << Escape(text) << "\r\n";
      }
    }
  }
  // A stream that has failed stays failed and ignores further output, so one test after the loops
  // serves in place of a test on each line.
  if (!out) {
    error = path.string() + ": write failed";
    return false;
  }
  return true;
}

}  // namespace

// Nothing in this file calls WriteGameText; it is handed over here under the name "game texts".
// Its parameters and bool result have to keep the form this macro expects.
MKDATA_WRITER("game texts", 10, WriteGameText);
