// The English texts of the game's numbered text arrays that the game text
// writer does not spell out itself: help lines, list entries, dialog labels,
// lie names, the caddies, the chat phrases and the professionals' profiles.
#include "game_text_arrays.h"

#include <cstdio>

#include "game/records/golfer_roster.h"

namespace {

// Stores a run of texts under one array name, numbering them upward from first. With first 8, a
// list of one text fills only entry 8; with first 13, a list of four fills 13 to 16. It reports
// nothing and checks nothing about what the map already holds, so keeping two runs of the same
// array apart is up to the caller.
void Put(GameTextMap &t, const char *name, int first, std::initializer_list<const char *> texts) {
  int index = first;
  for (const char *text : texts) {
    // A null entry stores nothing, so whatever the map has at that number stays as it was. An
    // empty string is not null: it is stored as a real, empty text, which is how the lists below
    // get their end entry. Assigning through the brackets also means that a later call for the
    // same name and number replaces the earlier text.
    if (text) t[{name, index}] = text;
    // The number moves on even when the entry was null, which keeps the later texts in their
    // places. If it counted stored texts only, "Close the settings" in gIconHelpText would land on
    // entry 2 instead of 3.
    ++index;
  }
}

// A professional's profile as the golfer selection's Stats shows it.
std::string Profile(int golfer, const char *story) {
  // The same number picks the ratings here and the display name below, so both always describe one
  // golfer. Nothing checks it, so it must be a valid index into both tables.
  const GolferRatings &r = BuiltInGolferTable().ratings[golfer];
  // The buffer holds 639 characters and the closing zero. The name, the fixed words, the yards and
  // the story share that room, and snprintf cuts off whatever exceeds it instead of writing past
  // the end, so a very long story would lose its last words.
  char text[640];
  // The line break puts the name on a line of its own. The cast supplies the int that %d needs and
  // drops the fraction without rounding: a distance of 268.9 reads "about 268 yards". The story
  // goes in through %s, so a percent sign inside it would print as it stands.
  std::snprintf(text, sizeof text, "%s\nDrives about %d yards. %s", BuiltInGolferTable().displayNames[golfer],
                static_cast<int>(r.drivingDistance), story);
  // The returned std::string is built from the characters in the local buffer before that buffer
  // goes away, so the caller never holds a pointer into it.
  return text;
}

}  // namespace

// Fills the numbered arrays, one run of texts per Put call. Numbering starts at 1 or higher
// throughout, while AddScalarTexts uses number 0, so the two functions cannot overwrite each
// other's entries. Where an array has several calls, the numbers between the runs get no text from
// here. A text's place in its list is its number, so inserting one in the middle renumbers all
// that follow it in that call.
void AddArrayTexts(GameTextMap &t) {
  // Entries 1 and 2 are set here and 7 to 9 by the next call; 3 to 6 get no text from this
  // function. Joining the two lists into one would need four nulls between them to keep the second
  // group at 7.
  Put(t, "g3dOptionsHelp", 1, {"Set how much of the course the game draws", "Fog, objects and terrain detail"});
  Put(t, "g3dOptionsHelp", 7, {"Keep these settings", "Leave without keeping the changes",
                               "Less detail draws faster; more detail looks finer"});

  Put(t, "gAnalogSwingCalibrationHelp", 1,
      {"Rest your hand on the mouse, the pointer still.",
       "Pull the mouse back to take the club back.",
       "The further you pull, the more power you get.",
       "Push the mouse forward to swing through the ball.",
       "Push it straight: off to a side hooks or slices.",
       "Too strong or too weak? Change the swing's speed.",
       "Mouse swing calibration in the menu sets it."});
  // These numerals pair with the seven help lines above by entry: "4." at entry 4 belongs to "Push
  // the mouse forward to swing through the ball." A step added to the lesson needs a numeral here
  // as well, or the two arrays end at different entries.
  Put(t, "gAnalogSwingCalibrationNum", 1, {"1.", "2.", "3.", "4.", "5.", "6.", "7."});
  // Follows the three presses of a click swing: entry 1 starts the meter, 2 sets the power, 3 and
  // 4 cover the needle's return and the last press, and 5 tells what a mistimed press does. The
  // text names the Space and Shift+Space keys outright, so it has to change along with those keys.
  Put(t, "gClickSwingCalibrationHelp", 1,
      {"Press Space or click the meter to start.",
       "The needle climbs: press again to set the power.",
       "The needle comes back down toward the line.",
       "Press a third time as it crosses the line.",
       "Early or late on the line hooks or slices.",
       "Shift+Space swings for practice, playing nothing.",
       "Press OK to go back to your shot."});

  // The cautious choice is entry 1 and the bold one entry 2; swapping them would put each
  // explanation on the opposite choice.
  Put(t, "gBallSafeAggrHelpText", 1, {"Play it safe: less distance, fewer surprises",
                                      "Go for it: more distance, less margin for error"});
  // Entry 1 is the general hint, 2 explains a strike on the top of the ball and 3 a strike on the
  // bottom.
  Put(t, "gBallSpinHelpText", 1, {"Click where the club should strike the ball to add spin",
                                  "Top of the ball: topspin, the ball runs on",
                                  "Bottom of the ball: backspin, the ball checks up"});
  // Entry 1 is for topspin and backspin, 2 for draw and fade, and 3 for the click that clears the
  // spin.
  Put(t, "gSpinSliderCtrHelpText", 1, {"Drag to add topspin or backspin", "Drag to add draw or fade",
                                       "Click to take the spin off"});

  Put(t, "gCaddieName", 1, {"Mack", "Lou", "Fergus", "Dot"});

  // Twenty-six phrases, so entries 1 to 26. The layout in rows of four is only for reading; the
  // number is what identifies a phrase. A new one belongs at the end: put before "Fore!", it would
  // push that phrase from 25 to 26 and "Hello!" from 26 to 27.
  Put(t, "gCannedMessageStr", 1,
      {"Nice shot!",        "Good luck!",          "Great putt!",         "Well played.",
       "Unlucky.",          "Take your time.",     "Hurry up, please!",   "I'll be right back.",
       "Back again.",       "That was close.",     "What a drive!",       "Into the water...",
       "Into the sand...",  "Good game!",          "Thanks!",             "You're welcome.",
       "Ready when you are.", "Let's play.",       "One more round?",     "I have to go.",
       "See you on the course.", "Great round!",   "Watch the wind.",     "Read that green carefully.",
       "Fore!",             "Hello!"});

  // The sound, login and network choices of the preferences: the label,
  // then the values in index order (on before off), and the empty text that
  // ends the list.
  Put(t, "gCDMusicOnlyText", 1, {"Music", "None", "CD audio", ""});
  // Value v sits at entry v + 2, after the label: None is value 0 at entry 2, CD audio value 1 at
  // 3 and MP3 value 2 at 4. Since MP3 comes last, None and CD audio have the same numbers as in
  // gCDMusicOnlyText, and only the end entry moves, from 4 to 5.
  Put(t, "gMusicText", 1, {"Music", "None", "CD audio", "MP3", ""});
  // On is value 0 at entry 2 and Off is value 1 at entry 3, the reverse of the usual 0 for off.
  // Code that looks up a text from a true or false setting has to allow for that.
  Put(t, "gCommentaryText", 1, {"Commentary", "On", "Off", ""});
  Put(t, "gMenuSoundText", 1, {"Menu sounds", "On", "Off", ""});
  Put(t, "gSoundsText", 1, {"Sounds", "On", "Off", ""});
  // TCP/IP is value 0 at entry 2 and IPX/SPX value 1 at entry 3. The empty entry 4 closes the
  // list, so a further protocol would go before it, not after.
  Put(t, "gLanConfigurationText", 1, {"LAN protocol", "TCP/IP", "IPX/SPX", ""});
  Put(t, "gRememberInetPasswordText", 1, {"Remember login", "On", "Off", ""});
  // Unlike the lists above, this one has neither a label nor an empty end entry. Its first choice,
  // "Off", is at entry 1, so value v is at v + 1, and a reader must know that there are four
  // choices.
  Put(t, "gVoiceChatText", 1, {"Off", "Push to talk", "Always on", "Listen only"});
  // The choice button's label, then its values: 0 plays against the
  // professional, 1 watches him play alone.
  Put(t, "gTvModeButtonStr", 1, {"TV mode", "Off", "On", ""});  // the list ends at the empty one

  // The club art's help: entry k + 1 belongs to club-art shape k.
  Put(t, "gClubHelpText", 1,
      {"The club in your hand", "Clubs", "Click to choose a club", "Change the club",
       "The club list", "Click a club to take it; click here to close the list", "Woods",
       "Irons", "Wedges", "The putter", "Longer club", "Shorter club", "Driver and fairway woods",
       "Long irons", "Short irons", "Pitching, gap, sand and lob wedges", "Putter",
       "The club's full distance", "Your distance with this club", "The distance to the target",
       "Club and distance", "Choose the club for this shot"});

  // Both entries are real texts: "T" at 1 and an empty one at 2, so a lookup of entry 2 finds a
  // text that prints nothing. Dropping the empty string would leave entry 2 unset.
  Put(t, "gDrawRanking", 1, {"T", ""});
  // Level par has its own text because the format at entry 2 always prints a sign: 3 gives "+3"
  // and -2 gives "-2", but 0 would give "+0".
  Put(t, "gDrawRoundScore", 1, {"E", "%+d"});

  // Entry 4 is deliberately present and empty; the texts after it rely on it for their numbers,
  // with "Waiting for the other players..." at 5 and "The round is over." at 11. Removing it would
  // shift all seven of them down by one.
  Put(t, "gEndOfHoleStrings", 1,
      {"Hole finished", "Everyone has holed out.", "On to the next hole.", "", "Waiting for the other players...",
       "The hole is halved.", "You win the hole!", "The hole goes to your opponent.",
       "Your partner's ball counts on this hole.", "Picked up.", "The round is over."});

  // Three single entries of one array, 1, 8 and 10, are set by this call and the two after it.
  // Entries 2 to 7 and 9 get no text from here.
  Put(t, "gGameDialogStrings", 1, {"Message"});
  // A sentence ending without a name: it has no leading space, so whatever joins it to a golfer's
  // name has to supply one.
  Put(t, "gGameDialogStrings", 8, {"is on the tee."});
  Put(t, "gGameDialogStrings", 10, {"Delete"});

  // Thirty-three short words for the play screen. The " up" and " down" at entries 12 and 13 begin
  // with a space so that they can follow a number directly, and trimming them would run the two
  // together. "E" stands at both 1 and 31, and each needs changing if the sign for level par
  // changes.
  Put(t, "gGameUIStrings", 1,
      {"E",             "yds",           "ft",              "to the pin",         "to go",
       "last shot",     "carry",         "to the target",   "roll",               "in",
       "to the hole",   " up",           " down",           "Power",              "Accuracy",
       "Spin",          "Wind",          "Lie",             "Club",               "Shot",
       "Hole",          "Stroke",        "Ball moving",     "Above your feet",    "Below your feet",
       "Sitting down in the rough", "Uneven stance", "Plugged in the sand", "Par",       "Score",
       "E",             "Through",       "Playing"});

  // Fifteen help lines whose order is their only tie to the settings they explain: for example 1
  // is the level, 2 the shaft, 3 the tees and 15 the name. A line moved within the list would
  // explain the wrong setting.
  Put(t, "gGolferEditHelp", 1,
      {"How strong a player this golfer is", "Softer shafts help a slower swing", "Which tees this golfer plays from",
       "Short putts are given automatically", "Shows how much trouble a shot flirts with",
       "Marks the power this club needs on the meter", "Whether the aim allows for the lie",
       "The caddie suggests a club for each shot", "Shows the slope of the green",
       "Shows the line of the putt", "The caddie reads the putt for you", "Whether this golfer may take mulligans",
       "Choose this golfer's look", "Choose this golfer's caddie", "Type this golfer's name"});

  // The entries go in threes: the opening text, a place left unset, and the closing text. Settings
  // thus has 1 and 3, Options 4 and 6, and the score card 7 and 9, with a general line at 10. The
  // nulls at 2, 5 and 8 hold these numbers in place, and an empty string there would store a blank
  // text instead.
  Put(t, "gIconHelpText", 1, {"Settings", nullptr, "Close the settings", "Options", nullptr, "Close the options",
                              "Score card", nullptr, "Close the score card", "The game's icons"});

  // The same five names in the same order are at entries 4 to 8 of gDialogStr, so a level renamed
  // here should be renamed there too.
  Put(t, "gLevels", 1, {"Beginner", "Amateur", "Professional", "Tour Pro", "Custom"});

  // Entry 12 is left unset with a null, which keeps "Scheduled Event" at 13 and the following
  // modes in step with gSavedModeNames below.
  Put(t, "gMainModeNames", 1,
      {"Stroke Play", "Practice", "Tournament", "Skins", "Shoot-Out", "Online Match", "Online Tournament",
       "Play the Pros", "Match Play", "Foursomes", "Four-Ball", nullptr, "Scheduled Event", "Season Tour",
       "Pro-Am", "Team Cup"});
  // Matches gMainModeNames entry for entry except at 12, where this list does have a text,
  // "Driving Range". One mode number therefore finds the same game in both arrays, and a mode
  // added or renamed belongs in both lists.
  Put(t, "gSavedModeNames", 1,
      {"Stroke Play", "Practice", "Tournament", "Skins", "Shoot-Out", "Online Match", "Online Tournament",
       "Play the Pros", "Match Play", "Foursomes", "Four-Ball", "Driving Range", "Scheduled Event", "Season Tour",
       "Pro-Am", "Team Cup"});
  // The network games: the heading, then net modes 0 to 17.
  Put(t, "gNetMode", 1,
      {"Game", "Tournament", "Stroke Play, front 9", "Stroke Play, back 9", "Stroke Play, 18 holes",
       "Skins, front 9", "Skins, back 9", "Skins, 18 holes", "Shoot-Out", "Match Play, front 9",
       "Match Play, back 9", "Match Play, 18 holes", "Four-Ball, front 9", "Four-Ball, back 9",
       "Four-Ball, 18 holes", "Foursomes, front 9", "Foursomes, back 9", "Foursomes, 18 holes",
       "Tournament Match Play"});

  // Entries 2 to 5 label the counts of holes, and 7 to 9 are the words for the state of the match.
  // "UP" and "DOWN" carry no leading space here, unlike the " UP" and " DN" of gScoringLabel, so
  // the space before them must come from elsewhere.
  Put(t, "gMatchPlayGameUIStrings", 1,
      {"Match Play", "Holes won", "Holes halved", "Holes lost", "Holes left", "Match status", "UP", "DOWN",
       "Dormie", "wins the match", "The match is halved"});

  // Fills 1 to 3 of an array that goes on at 13 and 18 below; 4 to 12 and 17 get no text from this
  // function.
  Put(t, "gMenuBarString", 1, {"After the Shot", "Choose what happens next", "Replay the shot"});
  // The long line about the computer golfer is entry 15, between the penalty drop at 14 and
  // "Close" at 16. It is a single text, so it takes up one number however long it is.
  Put(t, "gMenuBarString", 13, {"Hit a provisional ball", "Take a penalty drop",
                                "Watching a computer golfer play a hole. Press a key or click to stop.", "Close"});
  Put(t, "gMenuBarString", 18, {"Play on"});

  // Plain labels, with two formats at the end: entry 9 gives "14 clubs in the bag" for 14, and
  // entry 10 gives "230yd" for 230. Each takes exactly one int, so a new wording must keep its
  // single %d.
  Put(t, "gModelGameStrings", 1,
      {"3 Wood", "Choose the clubs to carry: fourteen at most", "Club", "In the bag", "Loft", "Carry",
       "Roll", "Total", "%d clubs in the bag", "%dyd"});

  // Title texts in a fixed order: new, edit, look, settings. The tour version in the next call has
  // the same four at the same numbers, so one entry number serves both kinds of golfer.
  Put(t, "GolferEditMenuStr", 1, {"New Golfer", "Edit Golfer", "Golfer's Look", "Golfer's Settings"});
  Put(t, "QRLTourGolferEditMenuStr", 1, {"New Tour Golfer", "Edit Tour Golfer", "Tour Golfer's Look",
                                         "Tour Golfer's Settings"});
  // Heading, prompt and list title, in that order; the tour golfers' array below repeats the
  // pattern.
  Put(t, "GolfersMenuStr", 1, {"Golfers", "Choose who plays", "Your golfers"});
  Put(t, "QRLTourSeasonGolfersMenuStr", 1, {"Tour Golfers", "Choose your tour golfer", "Golfers on tour"});

  // Only entry 4 of this array is set here. The words are the same as entry 61 of gDialogStr,
  // "Hole camera".
  Put(t, "gReplayListStr", 4, {"Hole camera"});

  Put(t, "gScheduleColumnTitles", 1, {"Dates", "Event", "Prize"});

  // Entries 1 and 2 cover one side of two switches, the front nine and the strokes. The texts for
  // the other side, the back nine and the putts, are the single texts gScoreDialogHelp_Back9 and
  // gScoreDialogHelp_Putts in AddScalarTexts.
  Put(t, "gScoreDialogHelpText", 1, {"Show the front nine", "Show the strokes", "Show this golfer's statistics",
                                     "Show the tournament standings", "Close the score card"});

  // The score card's labels: the rows, the ratings (a format of one
  // floating-point number each), the columns, the winner marks, the match
  // words and the skins count.
  Put(t, "gScoringLabel", 1,
      {"Hole", "Championship", "Back", "Middle", "Front", "Par", "Stroke index", "Rating", "%.1f", "%.1f",
       "%.1f", "%.1f", "Out", "Total", "Hcp", "To par", "In", "W", "S", "AS", "Halved", " UP", " DN", "%d"});
  // Continues straight on from the call above, whose twenty-four texts end with "%d" at 24. One
  // more label in that list would be stored at 25 first and then replaced by this call.
  Put(t, "gScoringLabel", 25, {"Stroke"});

  // Twenty lines, one for each menu choice, ending with "Quit this game" at 20. The next call
  // starts at 21, so there is no room to lengthen this list without moving those two as well.
  Put(t, "gSettingsHelpText", 1,
      {"Show the score card", "Show the standings", "Save this game to finish later", "Load a saved game",
       "Choose how the cameras follow the shot", "Change this game's options", "Change your play options",
       "Sound, music and display preferences", "Set how the mouse swing feels", "Give up this hole",
       "Leave this practice hole", "Choose where the ball lies", "Tee up a new ball at a new target",
       "Show the range's targets", "Start the range over", "The range's statistics", "Give up this hole for your team", "Set the swing for clicks or the mouse",
       "Close this menu", "Quit this game"});
  Put(t, "gSettingsHelpText", 21, {"Open the settings menu", "The settings menu"});
  // The entries of gSettingsListStr set here use the numbers of their help lines in
  // gSettingsHelpText: "Load game" at 4 goes with "Load a saved game" at 4. The same holds for 14,
  // the targets, and 16, the range's statistics, so a change of order must be made in both arrays.
  Put(t, "gSettingsListStr", 4, {"Load game"});
  Put(t, "gSettingsListStr", 14, {"Show the targets"});
  Put(t, "gSettingsListStr", 16, {"Range statistics"});

  // Shot clock choices: none, then 10 to 60 seconds.
  Put(t, "gShotClock", 1, {"None", "10 seconds", "15 seconds", "20 seconds", "25 seconds", "30 seconds",
                           "35 seconds", "40 seconds", "45 seconds", "50 seconds", "55 seconds", "60 seconds",
                           "Shot clock"});

  // The prompt at entry 1 pushes the kinds of shot up: Normal is 2, Punch 3 and Putt 9. These
  // numbers cannot be used unchanged with the two shot arrays below.
  Put(t, "gShotDescOnBallString", 1,
      {"Click to swing", "Normal", "Punch", "Flop", "Chip", "Pitch", "Knockdown", "Bump and run",
       "Putt", "Computer", "Custom"});
  // Starts at 2 and leaves entry 1 without a text from here, so Punch is 2 and Putt 8, each one
  // lower than in gShotDescOnBallString.
  Put(t, "gShotTypeString", 2, {"Punch", "Flop", "Chip", "Pitch", "Knockdown", "Bump and run", "Putt",
                                "Computer"});
  // Agrees with gShotTypeString from Punch at 2 to Knockdown at 6, then parts from it: "Lob" takes
  // 7 and moves "Bump and run" to 8 and "Putt" to 9. From there on a number taken from one array
  // finds a different shot in the other.
  Put(t, "gShotTypeText", 1, {"Normal", "Punch", "Flop", "Chip", "Pitch", "Knockdown", "Lob", "Bump and run",
                              "Putt", "Caddie's choice"});

  // Entries 4 to 6 end with a space because a value is meant to follow: "Last skin on hole " and 7
  // make "Last skin on hole 7". An editor that strips spaces at the end of a text would spoil
  // them.
  Put(t, "gSkinsGameStrings", 1, {"Golfer", "Skins", "Winnings", "Purse this round: ", "Last skin on hole ",
                                  "Still to win: ", "skin worth", "Eliminated", "Winner"});

  // A lone entry far into its array; 1 to 21 get no text from this function. The colon is part of
  // the text.
  Put(t, "gStatisticString", 22, {"Rounds played:"});

  // Entries 1 to 3 go with the choice of team, 4 with pairing the golfers and 5 with playing or
  // simulating a match.
  Put(t, "gStrKelmCupHelp", 1, {"Play for the first team", "Play for the second team",
                                "Let the game choose for you", "Click a golfer to pair them",
                                "Play this match yourself, or let the game play it out"});

  Put(t, "gToken_tbl_opponents", 7, {"Legend"});

  Put(t, "gTournamentTypes", 1, {"Official", "Unofficial", "Practice Round"});
  // The first two titles are formats with one %d for the round: 2 gives "Standings After Round 2".
  // The other four have no placeholder, so the number matters only for entries 1 and 2.
  Put(t, "gTourneyScreenTitles", 1, {"Standings After Round %d", "Final Standings After Round %d", "Leaderboard", "Playoff",
                                     "Money List", "Tournament Winner"});

  // Six kinds of weather, with "Random" last at 7. A further kind put before it would move
  // "Random" to 8, so any code that knows it by number would have to follow.
  Put(t, "gWeatherTypes", 1, {"Clear", "Breezy", "Windy", "Overcast", "Gusty", "Stormy", "Random"});

  // The season pages: ordinal endings, and the other page texts.
  Put(t, "HilightsStrings", 1, {"Highlights", "Best shots", "Your season so far", "Events played",
                                "Money won", "Season ranking", "nd", "st", "th", "Season"});

  // Surface names by surface code + 1; entry 17 is a holed shot.
  Put(t, "LieNames", 1,
      {"No lie", "Fairway", "Sand", "Rough", "Heavy rough", "Water", "Tee", "Green", "Bunker", "Out of bounds",
       "Cart path", "Fringe", "Hardpan", "Pine needles", "Deep rough", "Trees", "In the hole"});

  // The dialogs' labels and values. The play options: level, shaft, tees,
  // tap-ins, risk meter, power guide, targeting arc, putting aids,
  // mulligans, handicap; the camera and view options; the score card.
  Put(t, "gDialogStr", 2, {"Play Options", "Level", "Beginner", "Amateur", "Professional", "Tour Pro", "Custom",
                           "Shaft", "Regular", "Flex", "Stiff", "Tees", "White", "Blue", "Red", "Black",
                           "Mulligans", "One per nine", "Tap-ins"});
  // Resumes at 22, since the call above ends at 20 with "Tap-ins"; 21 gets no text from here. This
  // run reaches "Preferences" at 44, leaving 45 free before "Detail".
  Put(t, "gDialogStr", 22, {"On", "Game Options", "Camera Options", "View Options", "Risk meter", "Aim",
                            "Power guide", "Putting caddie", "Putting arrow", "Green reader", "Club caddie",
                            "Swing", "Click swing", "Mouse swing", "Speed", "Slow", "Fast", "Sound", "Music",
                            "Commentary", "Menu sounds", "Display", "Preferences"});
  Put(t, "gDialogStr", 46, {"Detail"});
  // Stands out of numerical order, which does no harm, since each call names its own starting
  // number. The entry follows directly on "Shaded" at 120, the end of the run that starts at 97.
  Put(t, "gDialogStr", 121, {"Save Game"});
  Put(t, "gDialogStr", 48, {"Texture Depth"});
  // The longest run of this array, 51 to 85, from "Animate Water" to "Overhead". The next call
  // begins at 86 and runs later, so a text added at the end here would be stored at 86 and then
  // replaced by "Camera speed". "Game Options" is at 52 here and also at 23 above; the two are
  // separate entries.
  Put(t, "gDialogStr", 51, {"Animate Water", "Game Options", "Hole map", "Full-screen camera", "Ball camera",
                            "Reverse ball camera", "Gallery camera", "Inset camera", "Tower camera",
                            "Pin camera", "Hole camera", "Follow the ball", "Still", "Rotating", "Automatic",
                            "Pop-up camera", "Aim marker", "Cross", "Flag", "Landing spot", "Ball path",
                            "Terrain grid", "Grid colour", "Green grid", "Lines", "Fall line",
                            "Targeting arc", "By the lie", "Unadjusted", "Hole overview", "Strokes",
                            "Putts", "Snap to lie", "Hardware view", "Overhead"});
  // Covers 86 to 92, so 93 to 96 are left without a text from here before the weather group begins
  // at 97.
  Put(t, "gDialogStr", 86, {"Camera speed", "Replay", "Instant replay", "Show the shot's path", "Course",
                            "Hole", "Players"});
  // Twenty-four texts, 97 to 120. Here the overlap would go the other way: this call runs after
  // the one for 121, so a twenty-fifth text would replace "Save Game". New texts for this array
  // need a number beyond 121, or one of the gaps.
  Put(t, "gDialogStr", 97, {"Weather", "Wind", "Greens", "Fairways", "Rough", "Conditions", "Handicap",
                            "Front Nine", "Back Nine", "Statistics", "Standings", "Quit", "Next Page",
                            "Previous Page", "First Page", "Last Page", "Details", "Close", "Reset", "Sound Options",
                            "Dots", "Contours", "Arrows", "Shaded"});
  // Professionals' names as the commentary knows them: the tour, then the
  // other names it may call.
  for (int g = kStockGolfers; g < kRosterGolfers; ++g)
    t[{"pronames", g - kStockGolfers + 1}] = BuiltInGolferTable().displayNames[g];
  // The loop above starts at entry 1 and stores one name for each golfer from kStockGolfers up to
  // kRosterGolfers. These fifteen follow without a gap or an overlap only while kProGolfers equals
  // that count; if it were smaller, this call would replace the last names of the loop, and if
  // larger, some numbers between would stay unset.
  Put(t, "pronames", kProGolfers + 1,
      {"Abel Quint", "Bram Ostrow", "Cyrus Hale", "Dario Venn", "Elias Marr", "Felix Dorne", "Gareth Pym",
       "Hal Severin", "Isak Lund", "Jorge Alcott", "Kurt Hensel", "Leon Caddick", "Mika Torvald", "Noel Farrant",
       "Otto Brisk"});

  // The professionals' profiles: golfers 7-15, 26 and 27 have one.
  const struct {
    // Index into the built-in golfer table, handed to Profile for both the name and the driving
    // distance. It is not the number of the text, which comes from textIndex below.
    int golfer;
    // The words that follow the driving distance. The name and the yards are added by Profile, so
    // the story leaves both out and speaks of "he" or "the golfer".
    const char *story;
  } profiles[] = {
      {7, "A patient player who wins on the hard courses, where par is a good score."},
      {8, "The longest hitter on tour. When his driver behaves, nobody can stay with him."},
      {9, "Learned the game on a windy links; he keeps the ball low and rolls it up to the green."},
      {10, "A fine iron player who fades almost every shot toward the flag."},
      {11, "A steady putter with a short game that saves him par after par."},
      {12, "A former amateur champion, known for the calm way he plays the closing holes."},
      {13, "Draws the ball from right to left; at his best on doglegs that turn the same way."},
      {14, "A grinder who rarely makes a birdie and even more rarely a bogey."},
      {15, "The best all-round golfer of his generation, with more wins than anyone on tour."},
      {26, "Quiet off the course and bold on it: he goes for every green in two."},
      {27, "A late starter who made the tour at thirty and has stayed near the top since."},
  };
  // Runs parallel to profiles: the row at position k is stored at textIndex[k]. Golfer 7 goes to
  // entry 1 and golfer 15 to entry 9; then the numbers jump, so golfer 26 goes to 13 and golfer 27
  // to 14. Entries 10 to 12 are skipped on purpose and filled after the loop.
  const int textIndex[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14};
  // The number of rounds comes from textIndex alone, now eleven, and the same k reads profiles.
  // The two must therefore keep the same length: a row added only to profiles would never be
  // stored, and a number added only to textIndex would read past the last profile.
  for (size_t k = 0; k < sizeof textIndex / sizeof textIndex[0]; ++k)
    t[{"gProProfileStr", textIndex[k]}] = Profile(profiles[k].golfer, profiles[k].story);
  // Fills the three numbers that textIndex leaves out, 10 to 12, with a general line, so entries 1
  // to 14 all have a text. These come without a name or a distance because they do not go through
  // Profile.
  Put(t, "gProProfileStr", 10, {"A professional of the tour.", "A professional of the tour.",
                                "A professional of the tour."});
}

// Adds the texts that are not part of an array, all under number 0. Most come from the table; the
// loop at the end builds the shot clock's names and words from the seconds. It runs from 10 to 60
// in steps of 5, which makes eleven entries: s = 25 stores "25 seconds" under g25secStr. The
// wording is the same as entries 2 to 12 of gShotClock, so the two should change together.
void AddScalarTexts(GameTextMap &t) {
  // Each row is a name and its text. Some texts are pieces of a sentence and their spaces count: "
  // has joined the game." brings its own, while "has left the game." does not, and "Waiting for "
  // and " to play his shot..." enclose a name. Two are formats and must keep their placeholder:
  // gMatchplayAtStr takes a string for %s and gOnlinePlayersStr an int for %d. Being static, the
  // table is set up once and not on every call.
  static const std::pair<const char *, const char *> kTexts[] = {
      // Messages of play, several as the game has them built in.
      {"allPlayersLeft", "All the other players have left the game."},
      {"playerLeftGame", "has left the game."},
      {"gCommLostStr", "The connection to the other players was lost."},
      {"gLostCommStr2", "The connection to the game was lost."},
      {"gNESKEndTournStr", "End the tournament?"},
      {"gNESKTournStr", "Your round against the professional is over."},
      {"gNoCoursesFoundStr", "No courses were found."},
      {"gOfficialTournStr", "Your official tournament round is over."},
      {"gUnOfficialTournStr", "Your unofficial tournament round is over."},
      {"gPostingScoreStr", "Posting your score..."},
      {"gScorePostedStr", "Your score has been posted."},
      {"gFailedToPostStr", "Your score could not be posted. Try again?"},
      {"gStatusStr", "Status"},
      {"gTimeoutWaitingStr", "Timed out waiting for the server."},
      {"gQuitHoleLbStr", "Out"},
      {"gReplayQRLQschoolStr", "Try the qualifying school again."},
      {"gKelmarCupSuddenDeathMsg", "The cup is level: a sudden-death match will decide it."},
      {"EmptyPlayer", "Open seat"},
      {"g", "Golf"},
      {"gBogusInit", "The network could not be started on this computer."},
      {"gNetInitFailed", "The network could not be started. Check the connection and try again."},
      {"gWinsockFail", "The computer's network service did not answer."},
      {"gCantJoinStr", "That game cannot be joined now."},
      {"gCouldNotConnectStr", "Could not connect to the game."},
      {"gNoConnectHost", "The game's host could not be reached."},
      {"gConnectAllTimeout", "Not every player could be reached in time."},
      {"gDidNotRespond", "did not respond."},
      {"gHostClosedStr", "The host closed the game."},
      {"gServerClosedStr", "The server closed the connection."},
      {"gServerSockBad", "The connection to the server failed."},
      {"gLeftWithoutYouStr", "The game started without you."},
      {"gHasJoinedStr", " has joined the game."},
      {"gCommLostStr", "The connection to the other players was lost."},
      {"gCouldNotHostVoiceChat", "Voice chat could not be started."},
      {"gMuteVoiceChat", "Mute"},
      {"gUnMuteVoiceChat", "Unmute"},
      {"gVoiceChatHelp", "Talk to the other players while you play"},
      {"gMessageFromServerStr", "A message from the server"},
      {"gMessageFromServerStr2", "Server"},
      {"gOutOfDateStr", "This version of the game is out of date for online play."},
      {"gNeedPatchedVersionStr", "Online play needs the latest version of the game."},
      {"gMustDoICSCheck", "Check your Internet connection before playing online."},
      {"gNovellNotAvail", "IPX networking is not available on this computer."},
      {"gDarvoServerStr", "Talking to the server..."},
      {"gValidatingStr", "Checking your account..."},
      {"gErrorStr", "Error"},
      {"gErrorSavingCheckpointStr", "The game could not be saved for later; it goes on."},
      {"gCrashCheckpointFound", "A game was interrupted last time. Go on with it?"},
      {"gMatchCrashCheckpointFound", "A match was interrupted last time. Go on with it?"},
      {"gCouldNotRecoverCheckpoint", "The interrupted game could not be restored."},
      {"gCouldNotSetCourse", "That course could not be set up."},
      {"gCourseIsDamagedStr", "The files of this course are damaged."},
      {"gCourseNotInstalledStr", "This course is not installed."},
      {"gQRLCourseIsNotInstalled", "This course is not installed. Install it to play."},
      {"gHeyYaNeedToBuyThatCourse", "This course comes on its own disc."},
      {"gMissingAddonCourseStr", "The course this game needs is missing."},
      {"gNoAddonsFoundStr", "No added courses were found."},
      {"gInsertAddonStr", "Please insert the disc with the added course."},
      {"gInsertGolferStr", "Please insert the disc with this golfer."},
      {"gReplaceGameCDStr", "Please put the game disc back in the drive."},
      {"gGolferMissingStr", "A golfer of this game is missing."},
      {"gRemoteGolferNotFoundStr", "The other player's golfer is not on this computer."},
      {"gNoGolfersFoundStr", "No golfers were found."},
      {"gAllPlayersDeleted", "Every golfer was deleted."},
      {"gPlayersNotSetup", "Choose the golfers first."},
      {"gNotEnoughPlayers2", "Not enough golfers for this game."},
      {"gOnlyOneStr", "Only one golfer can play this game."},
      {"gProAmNeedTwoOrFour", "A pro-am is played by two or four golfers."},
      {"gProAmPickUpStr", "Your amateur picks up: the professional's score counts."},
      {"gSelfNotIncluded", "You are not among the players."},
      {"gGameSetupFailed", "The game could not be set up."},
      {"gNoGameSelected", "Choose a game first."},
      {"gSelectGameFirstStr", "Choose a game from the list first."},
      {"gGameNameAlreadyExists", "A game of that name exists already."},
      {"gNeedNameStr", "Please type a name."},
      {"gNoNameStr", "No name"},
      {"gNameReservedStr", "That name is taken."},
      {"gNameUsedAmateurStr", "An amateur has that name already."},
      {"gNameUsedNetStr", "A network golfer has that name already."},
      {"gNameUsedProStr", "A professional has that name already."},
      {"gNoPasswordStr", "No password"},
      {"gPasswordRequiredStr", "This game needs a password."},
      {"gPasswordProtectedTournStr", "Password"},
      {"gInvalidTournPassStr", "That password is not right."},
      {"gTournamentWontHavePassword", "This tournament will have no password."},
      {"gPleaseEnterAccountStr", "Please type your account name."},
      {"gPleaseEnterPasswordStr", "Please type your password."},
      {"gPleaseTryAgain", "Please try again."},
      {"gScheduleNotAvailableStr", "This schedule is not available."},
      {"gTooManyClubsStr", "A bag holds fourteen clubs at most."},
      {"gMustRestartStr", "The game must start again for this change."},
      {"gOnAfterRestart", "On after the game starts again"},
      {"gOffAfterRestart", "Off after the game starts again"},
      {"gQuitDemoPrompt", "Press a key or click to stop the demonstration."},
      {"gQuitNetGame", "Leave this network game?"},
      {"gQuitKvsportLANStr", "Leave the network game?"},
      {"gQuitKvQuilnetStr", "Leave the online game?"},
      {"gQuitToWin95Str", "Leave the game?"},
      {"gOrPressCancel", "or press Cancel."},
      {"gMissedCutStr", "Missed the cut"},
      {"gFinishedHoleLbStr", "Done"},
      {"gTournamentPlayOffHole", "Playoff hole"},
      {"gTourCard", "Tour card"},
      // Shot clock.
      {"gShotClockString", "Shot clock"},
      {"gFirstShotClockInfraction", "ran out of time: a warning."},
      {"gSecondShotClockInfraction", "ran out of time again: a last warning."},
      {"gThirdShotClockInfraction", "ran out of time a third time: one penalty stroke."},
      {"gFourthShotClockInfraction", "ran out of time a fourth time: two penalty strokes."},
      {"gFifthShotClockInfraction", "ran out of time a fifth time and is out of the round."},
      {"gShotClockHelp", "How long each golfer has for a shot"},
      // Conditions.
      {"gCalmStr", "Calm"},
      {"gBreezyStr", "Breezy"},
      {"gStrongStr", "Strong"},
      // The wind's words make one phrase, "Strong gusting wind": the
      // strength and the gusts are words of it, the last word is "wind".
      {"gCalmWindStr", "Calm wind"},
      {"gBreezyWindStr", "Breezy"},
      {"gStrongWindStr", "Strong"},
      {"gGustingWindStr", "gusting"},
      {"gWindWindStr", "wind"},
      {"gDryStr", "Dry"},
      {"gDampStr", "Damp"},
      {"gDryFairwaysStr", "Dry fairways"},
      {"gDampFairwaysStr", "Damp fairways"},
      {"gHeavyStr", "Heavy"},
      {"gLightStr", "Light"},
      {"gHeavyRoughStr", "Heavy rough"},
      {"gFastStr", "Fast"},
      {"gSlowStr", "Slow"},
      {"gNormalStr", "Normal"},
      {"gFastGreensStr", "Fast greens"},
      {"gSlowGreensStr", "Slow greens"},
      {"gRandomStr", "Random"},
      {"gWeatherConditionsStr", "Weather"},
      {"gWindHelp", "How strongly the wind blows"},
      {"gWindGustHelp", "Whether the wind gusts"},
      {"gFairwaysHelp", "How firm the fairways are: dry ones run, damp ones hold"},
      {"gRoughHelp", "How deep the rough is"},
      {"gGreensHelp", "How fast the greens roll"},
      // Golfers and their settings.
      {"gGenericGolferNameStr", "Golfer"},
      {"gNameStr", "Name"},
      {"gEditName", "Edit the name"},
      {"gHandicapStr", "Handicap"},
      {"gShaftStr", "Shaft"},
      {"gFlexStr", "Flex"},
      {"gRegularStr", "Regular"},
      {"gStiffStr", "Stiff"},
      {"gTeeStr", "Tees"},
      {"gRedTeeStr", "Red"},
      {"gWhiteTeeStr", "White"},
      {"gBlueTeeStr", "Blue"},
      {"gBlackTeeStr", "Black"},
      {"gTapinsStr", "Tap-ins"},
      {"gRiskMeterStr", "Risk meter"},
      {"gPowerGuideStr", "Power guide"},
      {"gTargetingArcStr", "Targeting arc"},
      {"gUnadjustedStr", "Unadjusted"},
      {"gAdjustedForLieStr", "By the lie"},
      {"gClubCaddieStr", "Club caddie"},
      {"gGreenReaderStr", "Green reader"},
      {"gPuttingArrowStr", "Putting arrow"},
      {"gPuttingCaddieStr", "Putting caddie"},
      {"gMulligansStr", "Mulligans"},
      {"gOnePerNineStr", "One per nine"},
      {"gCourseManagementStr", "Course management"},
      {"gCompetitiveStr", "Competitive"},
      {"gGoodStr", "Good"},
      {"gGreatStr", "Great"},
      {"gFairStr", "Fair"},
      {"gPoorStr", "Poor"},
      {"gSpectacularStr", "Spectacular"},
      {"gProString", "Pro"},
      {"gAmString", "Am"},
      {"gCaddieAnimationsStr", "The caddie who carries the bag"},
      {"gGolferAnimationsStr", "The golfer's look"},
      {"gCaddieListHelp", "Choose a caddie"},
      {"gGolferListHelp", "Choose a look for this golfer"},
      {"gGolferNameHelp", "Type the golfer's name"},
      {"gGolferSetupStr", "Golfer Setup"},
      {"gGolferSetupHelp", "Set up this golfer's game"},
      {"gChooseClubsHelp", "Choose the clubs in the bag"},
      {"gClubSelectionStr", "Click a club to put it in the bag or take it out"},
      {"gClubTrajectoryHelp", "How high each club sends the ball"},
      {"gClubRangeHelp", "How far each club sends the ball"},
      {"gStrCustomizeClubs", "Clubs"},
      {"gCreateNewPlayer", "Make a new golfer"},
      {"gStrCreatePlayer", "New Golfer"},
      {"gCreateNetGolferStr", "New Network Golfer"},
      {"gEditNetGolferStr", "Network Golfer"},
      {"gCreateNewQRLTourGolferHelp", "Make a golfer for the tour"},
      {"gAddNewPlayerStr", "Add a golfer"},
      {"gAddNewGroupStr", "Add a group"},
      {"gCyberAthleteStr", "Computer golfer"},
      {"gCyberAthleteHelp", "Let the computer play this golfer"},
      {"gRemotePlayerStr", "Network player"},
      {"gRemoteProStr", "Network professional"},
      {"gAISkillHelp", "How well the computer golfers play"},
      // The golfer selection's help.
      {"gAddGolferHelp", "Move the chosen golfer into the game"},
      {"gRemoveGolferHelp", "Take the chosen golfer out of the game"},
      {"gCreateGolferHelp", "Make a new golfer"},
      {"gEditGolferHelp", "Change the chosen golfer"},
      {"gGolferDeleteHelp", "Delete the chosen golfer"},
      {"gProfileHelp", "The chosen golfer's statistics"},
      {"gAvailableGolferListHelp", "Your golfers and the professionals: double-click to choose"},
      {"gSelectedGolferListHelp", "The golfers in this game: double-click to take one out"},
      {"gChangePlayerModeHelp", "Click to have a person or the computer play this golfer"},
      {"gGolfersHelp", "Choose the golfers"},
      // Swing and shot set-up.
      {"AnySwingStr", "Any swing"},
      {"SwingTypeStr", "Swing"},
      {"ThreeClickStr", "Three clicks"},
      {"TwoClicksStr", "Two clicks"},
      {"SyncSwingStr", "Timed swing"},
      {"ProTouchStr", "Mouse swing"},
      {"WaggleStr", "Waggle"},
      {"ForceFeedbackStr", "Force feedback"},
      {"g1ClickSetting", "One-click swing"},
      {"g3ClickSetting", "Three-click swing"},
      {"gAnalogSetting", "Mouse swing"},
      {"gAnalogFastStr", "Too fast"},
      {"gAnalogSlowStr", "Too slow"},
      {"gAnalogOKStr", "Just right"},
      {"gCalibrateMouse", "Set the mouse swing"},
      {"gCalibratProSwingTitle", "Mouse Swing"},
      {"gCalibratSyncSwingTitle", "Timed Swing"},
      {"gGotSyncSwingStr", "Got it."},
      {"gReadytSyncSwingStr", "Ready: swing when you like."},
      {"gKnockdownHelpStr", "Knockdown: a low shot that stays under the wind"},
      {"gDrawHelpStr", "Draw: the ball curves from right to left"},
      {"gFadeHelpStr", "Fade: the ball curves from left to right"},
      {"gBackspinHelpStr", "Backspin: the ball stops quickly on the green"},
      {"gShotTypesHelpText", "Choose the kind of shot"},
      {"gBallDropUIHelp", "Click where to drop the ball"},
      {"gBallDropUIDistanceToPin", "to the pin"},
      {"gRotateViewStr", "Turn the view"},
      {"gCamPosStr", "Camera position"},
      {"gHoleOverviewStr", "Hole overview"},
      {"gDarvoChargeStr", "Charging..."},
      {"gBestShotStr", "Best shot"},
      {"gBestPuttStr", "Best putt"},
      // Words and formats of the score texts.
      {"gAndStr", "and"},
      {"gAndStr2", "&"},
      {"gAsStr", "as"},
      {"gAsStr2", "as"},
      {"gAtStr", "at"},
      {"gToStr", "to"},
      {"gAtFormatStr", "at"},
      {"gHoleStr", "Hole"},
      {"gHoleCapStr", "HOLE"},
      {"gRoundsStr", "Rounds"},
      {"NumberOfRoundsStr", "Rounds"},
      {"gRoundNStr", "Round"},
      {"gExtraStr", "Extra holes"},
      {"gMatchAllSquareStr", "All square"},
      {"gMatchHalvedStr", "Halved"},
      {"gOnTheTeeStr", "On the tee"},
      {"gWithGolfersStr", "with"},
      {"gSkinsAtStr", "Skins at"},
      {"gMatchplayAtStr", "Match play at %s"},
      {"gShootOutTypes", "Shoot-Out"},
      {"gWaitingForShotPrefixStr", "Waiting for "},
      {"gWaitingForShotSuffixStr", " to play his shot..."},
      {"gTodaysGameStr", "Today's game"},
      {"gStrTodaysSchedule", "Today's Schedule"},
      {"gNextCourseStr", "Next course"},
      {"gNextStr", "Next"},
      {"gSkipString", "Skip"},
      {"gContinueStr2", "Continue"},
      {"gResetStr", "Reset"},
      {"gDeleteStr", "Delete"},
      {"gEditStr", "Edit"},
      {"gNewStr", "New"},
      {"gFileStr", "File"},
      {"gGameStr", "Game"},
      {"gStatsStr", "Stats"},
      {"gHelpStr", "Help"},
      {"gHelpHelp", "How to play"},
      {"gHelpButtonHelpStr", "Show the help"},
      {"gCloseSettings", "Close the settings menu"},
      {"gMainMenuStr", "Main Menu"},
      {"gMainModeNameQRLStr", "Season Tour"},
      {"gGameModesOptionsStr", "Options"},
      {"gStrGameModes", "Games"},
      {"gStrGameModeHelp", "Choose a game"},
      {"gModesHelp", "The kinds of game to play"},
      {"gHolesHelp", "Which holes to play"},
      {"gRoundsHelp", "How many rounds to play"},
      {"gFastPlayHelp", "Skip the waits between shots"},
      {"gHoleChoiceTitle", "Holes"},
      {"gCourseHelpStr", "Choose a course"},
      {"gCourseCDHelp", "This course is on its own disc"},
      {"gCoursesStr", "Courses"},
      {"gMultiCoursesStr", "Events"},
      {"gCourseLoading", "Loading the course..."},
      {"gStrChooseCourse", "Choose a course"},
      {"gStrChooseSettings", "Choose the settings"},
      {"gStrPractice", "Practice"},
      {"gStrPreferences", "Preferences"},
      {"gPrefsTitle", "Preferences"},
      {"gStr3DSetup", "3-D Setup"},
      {"g3DAcceleratorStr", "3-D Hardware"},
      {"g3dAccelHelp", "Draw the course with the 3-D hardware"},
      {"gDisplayHelp", "The size of the game's screen"},
      {"gSoundsHelp", "Sound effects on or off"},
      {"gMusicHelp", "Music on or off"},
      {"gMenuSoundsHelp", "The sounds of the menus"},
      {"gCommentaryHelp", "How often the commentator speaks"},
      {"gGolfTipsHelp", "Tips from the professional as you play"},
      {"DarvoTipStr", "Tip"},
      {"gStrTutorials", "Lessons"},
      {"gStrSetup", "Setup"},
      {"gStrPlayers", "Players"},
      {"gStrSelectSaved", "Choose a saved game"},
      {"gSavedGamesStr", "Saved Games"},
      {"gSavedGamesListStr", "The games saved to finish later"},
      {"gSavedGamesHelp", "Go on with a saved game"},
      {"gSavedGameDeleteHelp", "Delete the chosen saved game"},
      {"gSavedGameTeeHelp", "Go on with the chosen game"},
      {"gNoSavedGames", "There are no saved games."},
      {"gStrHighlights", "Highlights"},
      {"gHighlightsStr", "Highlights"},
      {"gStrChooseHighlight", "Choose a shot to watch"},
      {"gStrAvailableHighlights", "Saved shots"},
      {"gSavedHighlightsListHelp", "The shots you saved"},
      {"gHighlightsHelp", "Watch a saved shot again"},
      {"gHighlightDeleteHelp", "Delete the chosen shot"},
      {"gNoSavedHighlights", "There are no saved shots."},
      {"gScoreDialogHelp_Back9", "Show the back nine"},
      {"gScoreDialogHelp_Putts", "Show the putts"},
      // The tour, its events and the team cup.
      {"gQSchoolTitleText", "Qualifying School"},
      {"gQSchoolFinalTitleText", "Qualifying School Final"},
      {"gWelcomeToQRLQSchool", "Welcome to the qualifying school: the best ten earn their tour cards."},
      {"gWelcomeToQRLQSchoolEvent", "The next round of the qualifying school"},
      {"gWelcomeToQRLSeasonEvent", "The next event of the season"},
      {"gProShopStr", "Pro Shop"},
      {"gClubhouseStr", "Clubhouse"},
      {"gStrKelmCupChooseTeam", "Choose your team"},
      {"gStrKelmCupInternational", "International"},
      {"gStrKelmCupUS", "United States"},
      {"gInternationalTeam", "International Team"},
      {"gUnitedStatesTeam", "United States Team"},
      {"gKelmCupTeam", "Team"},
      {"gStrKelmCupRandom", "Random"},
      {"gStrKelmCupSelect", "Select"},
      {"gStrKelmCupPairings", "Pairings"},
      {"gStrKelmCupSingles", "Singles"},
      {"gStrKelmCupVersus", "versus"},
      {"gStrKelmCupTeamMembers", "Team members"},
      {"gStrKelmCupTeamMembersCap", "TEAM MEMBERS"},
      {"gStrKelmCupSetupPartners", "Pair the golfers"},
      {"gStrKelmCupSelectedPartners", "Partners"},
      {"gStrKelCupSelectedPartners", "Partners"},
      {"gStrChoosePairings", "Choose the pairings"},
      {"gStrChooseTeamGolfers", "Choose the team's golfers"},
      {"gStrSelectTeam", "Select a team"},
      {"gStrIndividualMatches", "Singles matches"},
      {"gStrPlayMatch", "Play"},
      {"gStrSimMatch", "Simulate"},
      {"gTourneyColumnTitleHole", "Hole"},
      {"gTourneyColumnTitleName", "Name"},
      {"gTourneyColumnTitlePosition", "Pos"},
      {"gTourneyColumnTitlePro", "Pro"},
      {"gTourneyColumnTitleSummary", "Summary"},
      {"gTourneyColumnTitleTeam", "Team"},
      {"gTourneyColumnTitleTotal", "Total"},
      {"gTourneyColumnTitleWinning", "Winnings"},
      // Network and online play.
      {"gStrNetConnection", "Network"},
      {"gStrNetGames", "Network Games"},
      {"gStrCreateNetGame", "New Network Game"},
      {"gNetConnStr", "Connection"},
      {"gNetCourseStr", "Course"},
      {"gNetLevelStr", "Level"},
      {"gNetModeStr", "Game"},
      {"gNetworkGameModeStr", "Network game"},
      {"gNetworkStr", "Network"},
      {"gNetHelp", "Play against golfers on the network"},
      {"gInternetStr", "Internet"},
      {"gInternetHelp", "Play against golfers on the Internet"},
      {"gINetHelpTitleStr", "Internet Play"},
      {"gINetGamesHelpStr", "The games you can join on the Internet"},
      {"gINetTournamentHelp", "Play a tournament round online"},
      {"gLANStr", "Local Network"},
      {"gLANHelp", "Play against golfers on your local network"},
      {"gLANHelpTitleStr", "Local Network Play"},
      {"gLANGamesHelpStr", "The games you can join on the local network"},
      {"gLANListHelpStr", "How the computers of your network talk"},
      {"gProtocolStr", "Protocol"},
      {"gCreateGameHelpStr", "Start a new game for others to join"},
      {"gCreateGameINetStr", "New Internet game"},
      {"gCreateGameLANStr", "New network game"},
      {"gCreateGroupHelpStr", "Start a new group of games"},
      {"gEnterGameINet", "The name other players see for your Internet game"},
      {"gEnterGameLAN", "The name other players see for your network game"},
      {"gEnterNameGameStr", "Type a name for the game"},
      {"gEnterNameTournStr", "Type a name for the tournament"},
      {"gJoinStr", "Join"},
      {"gJoinHelpStr", "Join the chosen game"},
      {"gReEnterStr", "Password again"},
      {"gChatBoxStr", "Chat"},
      {"gChatHelp", "Type a message for the other players"},
      {"gChatHistoryHelp", "What the players have said"},
      {"gOnlinePlayersStr", "%d players online"},
      {"gTournamentLoginStr", "Tournament login"},
      {"gUsernameStr", "User name"},
      {"gPasswordStr", "Password"},
      {"gRequirePasswordStr", "Ask for a password"},
      {"gRememberedInetPassword", "Your password is remembered."},
      {"gRememberInetPasswordHelp", "Whether the game keeps your password"},
      {"gTvModeHelp", "Play against the professional, or watch him play"},
      {"gNESKStr", "Play the Pros"},
      {"gNESKHelp", "Play against the recorded shots of a professional"},
      // The sample tour's course and tournament names.
      {"gDunvoryCourseFullNameStr", "Dunvory Links"},
      {"gDunvoryTourneyFullNameStr", "The Dunvory Open"},
      {"gIlsaghCourseFullNameStr", "Ilsagh Bay"},
      {"gIlsaghTourneyFullNameStr", "The Ilsagh Bay Classic"},
      {"gForlaneCourseFullNameStr", "Forlane Park"},
      {"gForlaneDirStr", "FORLANE"},
      {"gForlaneTourneyFullNameStr", "The Forlane Invitational"},
      {"gBrackwenCourseFullNameStr", "Brackwen Heath"},
      {"gBrackwenTourneyFullNameStr", "The Brackwen Championship"},
      {"gUlvestoneCourseFullNameStr", "Ulvestone Downs"},
      {"gUlvestoneTourneyFullNameStr", "The Ulvestone Masters"},
      {"gKestmoorCourseFullNameStr", "Kestmoor"},
      {"gKestmoorTourneyFullNameStr", "The Kestmoor Trophy"},
      {"gYarrowinCourseFullNameStr", "Yarrowin Lakes"},
      {"gYarrowinTourneyFullNameStr", "The Yarrowin Cup"},
      {"gEnnisdelCourseFullNameStr", "Ennisdel"},
      {"gEnnisdelTourneyFullNameStr", "The Ennisdel Pro-Am"},
      {"gGorvathCourseFullNameStr", "Gorvath Hills"},
      {"gGorvathTourneyFullNameStr", "The Gorvath Classic"},
      {"gLindquayCourseFullNameStr", "Lindquay"},
      {"gLindquayTourneyFullNameStr", "The Lindquay Open"},
      {"gOrrabelCourseFullNameStr", "Orrabel Forest"},
      {"gOrrabelTourneyFullNameStr", "The Orrabel Championship"},
  };
  // The rows are stored from top to bottom, so if a name is listed more than once its last row
  // decides the text. The two rows for gCommLostStr have the same words, and a new wording put
  // only in the upper one would have no effect.
  for (const auto &[name, text] : kTexts) t[{name, 0}] = text;
  // The shot clock's seconds.
  for (int s = 10; s <= 60; s += 5) t[{"g" + std::to_string(s) + "secStr", 0}] = std::to_string(s) + " seconds";
}
