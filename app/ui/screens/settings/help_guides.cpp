/*
 * Builds the texts of the help articles and the table of settings links that go with them, then
 * answers lookups in both. The articles are one ordered list, and the links are a hash keyed by
 * guide id plus section title, so the two tables are joined by text alone. Each table is built on
 * the first call that needs it and kept until the program ends. Building the articles also pulls
 * in the two lists of remote keys, which have accessors of their own, so the player article
 * repeats the same wording as any other caller shows. A lookup that finds nothing returns an empty
 * optional.
 */
#include "ui/screens/settings/help_guides.h"

#include <QHash>

namespace {

// Wraps a glyph name for the article table below, so that every article gets the same rounded
// style and a row has to give only the name.
Glyph icon(const char *name)
{
    // The conversion reads one byte as one character, which suits the plain ASCII names passed in,
    // such as "live_tv". A name with characters outside Latin-1 would come out garbled here.
    return Glyph{QString::fromLatin1(name), GlyphStyle::rounded};
}

// Fills the whole article table by value; guides() calls it once and keeps the result. It calls
// the two remote key accessors, so neither of those may call guides() in turn: that would re-enter
// the initialiser of the static list while it is still running, which C++ leaves undefined.
QList<Guide> makeGuides()
{
    // This is a copy, not a reference. The accessor returns a const list that other callers share,
    // and the next statement appends to this one; the copy detaches on the first append and the
    // shared list keeps its three lines.
    QStringList yourRemote = remoteKeysEverywhere();
    // Appends one heading line and then the second list item by item, so the section stays one
    // flat run of lines: 3 keys for everywhere, 1 heading and 7 keys for watching make 11. The
    // heading is an ordinary line like the others and carries no mark of its own.
    yourRemote << QStringLiteral("While watching:") << remoteKeysWhileWatching();
    // Values are matched by position: id, title, one-line summary, glyph, then the sections, each
    // a title with its lines. The order counts, as an unknown id shows the first article and
    // GuideScreen picks a section by index, so an insertion shifts the indexes after it. Section
    // titles are also half of the key in makeLinks(), so a retitled section needs the same change
    // there. Step numbers such as "1. " are part of the text and must be renumbered by hand.
    // Adjacent literals inside one QStringLiteral join into one line, so the space at the break
    // must stay.
    return {
        {QStringLiteral("start"), QStringLiteral("Getting started"),
         QStringLiteral("Connect Luro to your TV in a couple of minutes."), icon("flag"),
         {
             {QStringLiteral("What you need"),
              {QStringLiteral("Luro is a player. It comes with no channels, films or programmes of its own."),
               QStringLiteral("You connect it to a media server at home, or to a TV service you are entitled to use.")}},
             {QStringLiteral("Connect a server at home"),
              {QStringLiteral("1. Type the server's address, such as 192.168.1.20:8096."),
               QStringLiteral("2. Luro notices by itself that the server is on your home network."),
               QStringLiteral("3. Enter your user name and password, then choose Sign in.")}},
             {QStringLiteral("Connect a TV service"),
              {QStringLiteral("1. Type the address your TV service gave you, and keep the internet choice."),
               QStringLiteral("2. Enter your user name and password, or paste a playlist link."),
               QStringLiteral("3. Choose Sign in. The TV guide keeps loading in the background.")}},
             {QStringLiteral("Typing with a remote"),
              {QStringLiteral("Scan the square code with your phone and type your details there instead."),
               QStringLiteral("On an Android phone or tablet, Luro can read login details from a picture."),
               QStringLiteral("To sign in another device, enter the code it shows.")}},
             {QStringLiteral("Films and series"),
              {QStringLiteral("The second sign-in step asks where your films and shows come from."),
               QStringLiteral("You can skip it and add a library later in Settings.")}},
         }},
        {QStringLiteral("remote"), QStringLiteral("Using the remote"), QStringLiteral("Every button, in one place."),
         icon("settings_remote"),
         {
             {QStringLiteral("The basics"),
              {QStringLiteral("The arrows move around the screen."), QStringLiteral("OK chooses what is highlighted."),
               QStringLiteral("Back goes back one step."),
               QStringLiteral("Press Back twice on Home to leave Luro.")}},
             {QStringLiteral("The Menu button (☰)"),
              {QStringLiteral("On a highlighted channel, Menu shows more choices."),
               QStringLiteral("On a highlighted setting, Menu shows More information about it.")}},
             {QStringLiteral("While watching live TV"),
              {QStringLiteral("Up and Down change channel."),
               QStringLiteral("The number buttons jump straight to a channel number."),
               QStringLiteral("OK shows the controls."), QStringLiteral("Left and Right skip back and forward.")}},
             {QStringLiteral("Phones, tablets and computers"),
              {QStringLiteral("Tap or click wherever a remote would press OK."),
               QStringLiteral("The information mark beside a setting tells you more about it.")}},
         }},
        {QStringLiteral("live"), QStringLiteral("Live TV and the TV guide"),
         QStringLiteral("Find something to watch, and never miss it."), icon("live_tv"),
         {
             {QStringLiteral("Channel list"),
              {QStringLiteral("1. Categories: pick a group of channels."),
               QStringLiteral("2. Channels: pick a channel to see what is on."),
               QStringLiteral("3. Watch: press OK to start it full screen."),
               QStringLiteral("Prefer something simpler? Choose a simpler view in the Live TV settings.")}},
             {QStringLiteral("TV guide"),
              {QStringLiteral("OK on a programme that is on now plays it."),
               QStringLiteral("OK on a later programme sets a reminder."),
               QStringLiteral("If the guide looks an hour out, Luro notices and offers a correction.")}},
             {QStringLiteral("Catch-up"),
              {QStringLiteral("Channels that keep past programmes let you go back and watch them from the guide.")}},
             {QStringLiteral("Favourites"),
              {QStringLiteral("Press the star in the player, or Menu on a channel, to add it to your favourites.")}},
         }},
        {QStringLiteral("watching"), QStringLiteral("The player"), QStringLiteral("Everything you can do while watching."),
         icon("play_circle"),
         {
             {QStringLiteral("Pause and rewind"),
              {QStringLiteral("Press OK to show the controls."),
               QStringLiteral("You can rewind as far as Luro has buffered."),
               QStringLiteral("Go live takes you back to the live picture."),
               QStringLiteral("For a longer live rewind, turn it up in the recording settings.")}},
             {QStringLiteral("Sound and subtitles"),
              {QStringLiteral("1. Press OK to show the controls."),
               QStringLiteral("2. Choose Audio & subtitles."), QStringLiteral("3. Pick a sound track or subtitles."),
               QStringLiteral("Automatic subtitles and sound aids live in the accessibility settings.")}},
             {QStringLiteral("Picture size and sleep timer"),
              {QStringLiteral("Change the picture size from the player's controls."),
               QStringLiteral("The moon button sets a sleep timer.")}},
             {QStringLiteral("Stream info"),
              {QStringLiteral("The information button in the player shows the picture size, frame rate, sound "
                              "format and diagnostics.")}},
             {QStringLiteral("If a channel stops"),
              {QStringLiteral("The player reconnects by itself."),
               QStringLiteral("It can move to another copy of the channel, from another account or a backup "
                              "stream, and tells you when it does.")}},
             {QStringLiteral("Your remote"), yourRemote},
         }},
        {QStringLiteral("record"), QStringLiteral("Recording programmes"),
         QStringLiteral("Save something now or schedule it from the guide."), icon("fiber_manual_record"),
         {
             {QStringLiteral("Record something now"),
              {QStringLiteral("1. Choose Record in the player's controls."),
               QStringLiteral("2. Choose how long to record."),
               QStringLiteral("Recording needs free space, and the device must stay on.")}},
             {QStringLiteral("Record something later"),
              {QStringLiteral("1. Highlight a future programme in the TV guide and press OK."),
               QStringLiteral("2. Choose Record.")}},
             {QStringLiteral("Find recordings"),
              {QStringLiteral("Your recordings are listed in the recording settings.")}},
         }},
        {QStringLiteral("send_to_tv"), QStringLiteral("Send to TV"),
         QStringLiteral("Start something on a nearby Luro TV without typing on the remote."), icon("cast"),
         {
             {QStringLiteral("Pair your devices"),
              {QStringLiteral("1. Connect the phone and the TV to the same home network."),
               QStringLiteral("2. On the phone, open Send to TV and choose the TV."),
               QStringLiteral("3. Check that the words on both screens match, then approve on the TV.")}},
             {QStringLiteral("Send or control"),
              {QStringLiteral("Once paired, send a channel or a film to the TV, or use the phone as a remote.")}},
         }},
        {QStringLiteral("update"), QStringLiteral("Update Luro"),
         QStringLiteral("Keep improvements and playback fixes without losing your set-up."), icon("system_update"),
         {
             {QStringLiteral("Check for an update"),
              {QStringLiteral("1. Open Settings, then Help, support & about."),
               QStringLiteral("2. Choose Check for updates."),
               QStringLiteral("3. If an update is offered, choose Install and wait while Luro restarts.")}},
             {QStringLiteral("Your set-up stays"),
              {QStringLiteral("Your profiles, sign-ins, settings and progress are kept through every update.")}},
         }},
        {QStringLiteral("accounts"), QStringLiteral("TV accounts and sign-ins"),
         QStringLiteral("One list from more than one account."), icon("manage_accounts"),
         {
             {QStringLiteral("Add another TV account"),
              {QStringLiteral("1. Open Settings, then Accounts & profiles."),
               QStringLiteral("2. Choose Add another TV account."),
               QStringLiteral("3. Enter its details and sign in."),
               QStringLiteral("Its channels join your list. A channel both accounts carry shows once.")}},
             {QStringLiteral("Watch from another account"),
              {QStringLiteral("The switch-account button in the player plays the channel from your other account."),
               QStringLiteral("If one account stops, Luro carries on from the other by itself.")}},
             {QStringLiteral("Expiry and warnings"),
              {QStringLiteral("Home warns you before an account runs out.")}},
             {QStringLiteral("How many"), {QStringLiteral("You can add up to four TV accounts.")}},
             {QStringLiteral("Several sign-ins on one device"),
              {QStringLiteral("Save more than one sign-in under Users and switch between them.")}},
         }},
        {QStringLiteral("household"), QStringLiteral("Profiles and the master profile"),
         QStringLiteral("Everyone their own, and everything kept safe."), icon("family_restroom"),
         {
             {QStringLiteral("Profiles"),
              {QStringLiteral("Each profile has its own favourites, My List, recent channels and progress."),
               QStringLiteral("With more than one profile, Luro asks who is watching when it starts."),
               QStringLiteral("You can have up to six profiles."),
               QStringLiteral("Add them in Settings, under Accounts & profiles.")}},
             {QStringLiteral("The master profile backup"),
              {QStringLiteral("The master profile is a protected copy of your sign-ins, profiles, favourites and "
                              "settings, kept on this device."),
               QStringLiteral("The sign-in screen offers to put it back. Update or restore it under Profiles."),
               QStringLiteral("A backup protected with a password needs that password to restore it.")}},
         }},
        {QStringLiteral("kids"), QStringLiteral("Kids mode and parental lock"),
         QStringLiteral("A safe space for children, and locks for grown-ups."), icon("child_care"),
         {
             {QStringLiteral("Set up Kids mode"),
              {QStringLiteral("1. Open Settings, then Kids & parental controls."),
               QStringLiteral("2. Choose a grown-ups PIN."), QStringLiteral("3. Turn on Kids mode."),
               QStringLiteral("Leaving Kids mode always needs the PIN, even after a restart.")}},
             {QStringLiteral("Daily time limit and bedtime"),
              {QStringLiteral("Set them with the Grown-ups button in Kids mode."),
               QStringLiteral("When the limit is used up or bedtime comes, watching stops for the day."),
               QStringLiteral("Time already used today counts."),
               QStringLiteral("A warning shows with five minutes left, and the PIN unlocks the finished screen.")}},
             {QStringLiteral("Children’s videos from YouTube"),
              {QStringLiteral("A grown-up turns children's videos on with the switch in the Kids mode settings."),
               QStringLiteral("Kids mode starts with a small set of starter videos."),
               QStringLiteral("Every video on the list was checked before it was added."),
               QStringLiteral("Only videos on the list are shown."),
               QStringLiteral("Videos play in YouTube's own player."),
               QStringLiteral("Another switch allows more videos from the same creators."),
               QStringLiteral("Leave it off to keep to the checked list.")}},
             {QStringLiteral("Lock channel groups"),
              {QStringLiteral("Lock channel groups behind the PIN in the Live TV settings.")}},
         }},
        {QStringLiteral("accessibility"), QStringLiteral("Accessibility"), QStringLiteral("Make Luro easier to see and hear."),
         icon("accessibility_new"),
         {
             {QStringLiteral("Seeing"),
              {QStringLiteral("Make text and menus bigger."), QStringLiteral("Turn on high contrast."),
               QStringLiteral("Use colour-blind friendly colours."), QStringLiteral("Reduce motion.")}},
             {QStringLiteral("Subtitles"),
              {QStringLiteral("Turn subtitles on by default and choose their size and look.")}},
             {QStringLiteral("Hearing"),
              {QStringLiteral("Mono sound, clearer speech and sound balance."),
               QStringLiteral("Hearing aids, and matching the sound to the picture."),
               QStringLiteral("Quick set-up has a choice for hearing that sets these together.")}},
             {QStringLiteral("More information"),
              {QStringLiteral("Press Menu, or choose the information mark, on any setting to learn what it does.")}},
         }},
        {QStringLiteral("look"), QStringLiteral("Make it yours"), QStringLiteral("Colours, layouts and the Home screen."),
         icon("palette"),
         {
             {QStringLiteral("Colours"), {QStringLiteral("Pick a colour scheme under Display.")}},
             {QStringLiteral("Home"),
              {QStringLiteral("Choose one of the six Zodovad Home layouts under Display."),
               QStringLiteral("Move through any of them with the arrows, and press OK to open.")}},
             {QStringLiteral("Slower devices"),
              {QStringLiteral("Turn on the Flat look to make Luro quicker on slower devices.")}},
         }},
        {QStringLiteral("privacy"), QStringLiteral("Privacy"), QStringLiteral("What stays on your device, and what doesn't."),
         icon("lock"),
         {
             {QStringLiteral("Your sign-ins and viewing"),
              {QStringLiteral("Your sign-ins and what you watch stay on this device."),
               QStringLiteral("They go only to your own server or TV service.")}},
             {QStringLiteral("What reaches Luro"),
              {QStringLiteral("Luro's web service sees update checks and crash reports you choose to send, never "
                              "what you watch."),
               QStringLiteral("Phone set-up on the same network goes straight to the TV."),
               QStringLiteral("When it cannot, the relay carries a sealed box that only your TV can open.")}},
         }},
        {QStringLiteral("troubleshooting"), QStringLiteral("If something isn't working"), QStringLiteral("Quick fixes, in order."),
         icon("build"),
         {
             {QStringLiteral("A channel won't start or keeps pausing"),
              {QStringLiteral("1. Try another channel."), QStringLiteral("2. Give the player more buffer."),
               QStringLiteral("3. Switch to the other live stream format."),
               QStringLiteral("4. Turn hardware decoding off.")}},
             {QStringLiteral("Channels or the guide look out of date"),
              {QStringLiteral("Refresh the channels and the TV guide in the Live TV settings.")}},
             {QStringLiteral("Luro feels slow"), {QStringLiteral("Turn on the Flat look under Display.")}},
             {QStringLiteral("Still stuck?"), {QStringLiteral("Send us feedback from Settings. It helps us fix things.")}},
         }},
    };
}

using LinkTable = QHash<QString, GuideSettingLink>;

// Makes the one string under which a section's link is stored and found. makeLinks() and
// guideSetting() both go through it, which keeps the two sides in step if the form of the key
// changes.
QString linkKey(const QString &guideId, const QString &sectionTitle)
{
    // The control character U+001F stands between the parts because it occurs in no id or title
    // here, so the border stays unambiguous. Without it, the pairs "ab" with "c" and "a" with "bc"
    // would both give "abc" and share one entry.
    return guideId + QChar(0x1F) + sectionTitle;
}

// Turns the rows below into the hash that guideSetting() searches. Nothing compares the rows with
// the article table while it is built: a row whose title differs by a single character from the
// section's is stored all the same, but no lookup with the real title reaches it.
LinkTable makeLinks()
{
    // The names of the settings areas, each written once so that the links which share an area
    // cannot drift apart in spelling. The articles name some of them in their steps too, as in
    // "Open Settings, then Accounts & profiles", so a renamed area has to be changed in those
    // texts as well.
    const QString accounts = QStringLiteral("Accounts & profiles");
    const QString watching = QStringLiteral("Watching & playback");
    const QString devices = QStringLiteral("Devices & storage");
    const QString access = QStringLiteral("Language & accessibility");
    const QString help = QStringLiteral("Help, support & about");
    const QString kidsArea = QStringLiteral("Kids & parental controls");
    // Each link pairs an area with one entry inside it. The targets that several rows use, or that
    // are named for readability, are set up here; the three under the help area serve one row each
    // and are written out in the row itself.
    const GuideSettingLink account{accounts, QStringLiteral("Account")};
    const GuideSettingLink profiles{accounts, QStringLiteral("Profiles")};
    const GuideSettingLink liveTv{watching, QStringLiteral("Live TV")};
    const GuideSettingLink player{watching, QStringLiteral("Player")};
    const GuideSettingLink display{watching, QStringLiteral("Display")};
    const GuideSettingLink recording{devices, QStringLiteral("Recording")};
    const GuideSettingLink sendToTv{devices, QStringLiteral("Send to TV")};
    const GuideSettingLink accessibility{access, QStringLiteral("Accessibility")};
    const GuideSettingLink kidsMode{kidsArea, QStringLiteral("Kids mode")};
    // One row for each section that has a setting to open. Sections left out, such as all of the
    // "remote" article, have no link, and that is a normal result. The target follows what the
    // section's text tells the reader, not the article's subject: "Lock channel groups" belongs to
    // the kids article but leads to Live TV, where its text says the lock is set, and "Pause and
    // rewind" leads to Recording, because the longer live rewind is turned up there.
    const struct
    {
        // The id of the article, spelled exactly as in makeGuides(), for example "send_to_tv" with
        // underscores.
        const char *guide;
        // The section's title, character for character. "Children’s videos from YouTube" has a
        // curly apostrophe in both tables; a straight one here would give a different key and the
        // section would lose its link.
        const char *section;
        // Held by value, so a target used by several rows, such as the one for Display, is copied
        // into each of them and the rows do not depend on the constants above.
        GuideSettingLink link;
    } rows[] = {
        {"start", "Films and series", account},
        {"live", "Channel list", liveTv},
        {"live", "TV guide", liveTv},
        {"watching", "Pause and rewind", recording},
        {"watching", "Sound and subtitles", accessibility},
        {"watching", "Picture size and sleep timer", player},
        {"watching", "If a channel stops", player},
        {"record", "Find recordings", recording},
        {"send_to_tv", "Pair your devices", sendToTv},
        {"send_to_tv", "Send or control", sendToTv},
        {"update", "Check for an update", {help, QStringLiteral("About")}},
        {"accounts", "Add another TV account", account},
        {"accounts", "Several sign-ins on one device", account},
        {"household", "Profiles", profiles},
        {"household", "The master profile backup", profiles},
        {"kids", "Set up Kids mode", kidsMode},
        {"kids", "Daily time limit and bedtime", kidsMode},
        {"kids", "Children’s videos from YouTube", kidsMode},
        {"kids", "Lock channel groups", liveTv},
        {"accessibility", "Seeing", accessibility},
        {"accessibility", "Subtitles", accessibility},
        {"accessibility", "Hearing", accessibility},
        {"look", "Colours", display},
        {"look", "Home", display},
        {"look", "Slower devices", display},
        {"privacy", "What reaches Luro", {help, QStringLiteral("Privacy")}},
        {"troubleshooting", "A channel won't start or keeps pausing", player},
        {"troubleshooting", "Channels or the guide look out of date", liveTv},
        {"troubleshooting", "Luro feels slow", display},
        {"troubleshooting", "Still stuck?", {help, QStringLiteral("Feedback")}},
    };
    // A hash is enough because the links are only ever looked up by key; the order of the rows has
    // no meaning and is not kept.
    LinkTable table;
    // The row texts are narrow strings, so they are decoded as UTF-8 here; read as Latin-1, the
    // curly apostrophe in the kids row would turn into three wrong characters and its key would
    // not match. Inserting a key that is already present replaces its value, so of two rows for
    // the same section the later one would win.
    for (const auto &row : rows)
        table.insert(linkKey(QString::fromUtf8(row.guide), QString::fromUtf8(row.section)), row.link);
    return table;
}

} // namespace

// Hands out the one shared list by const reference. It stays valid until the program shuts down,
// so callers may keep the reference, and must copy the list if they want to change it.
const QList<Guide> &guides()
{
    // A local static is initialised on the first call, and C++ makes a second thread that arrives
    // meanwhile wait for it. Building it here rather than at namespace scope also means that Qt
    // strings are created when the help is first asked for, not during program start.
    static const QList<Guide> table = makeGuides();
    return table;
}

// Looks an article up by its exact, case-sensitive id. The result is a copy, so the caller owns it
// and holds no pointer into the shared table. "phone-setup" is not in the table and gives an empty
// result, so the page for that guide has to be chosen before an article is looked up.
std::optional<Guide> guideById(const QString &id)
{
    // A plain walk from the front is enough for a list this short. The ids in the table are
    // distinct; were one repeated, the earlier article would be returned and the later one could
    // not be reached by id.
    for (const Guide &guide : guides()) {
        if (guide.id == id)
            return guide;
    }
    // Reached only after the whole list was compared without a match. The fallback to another
    // article is left to the caller, which can still tell an unknown id from a known one.
    return std::nullopt;
}

// Finds the settings entry that belongs to one section of one article. Both parts are needed, as a
// title is only looked up within its guide: "live" with "TV guide" gives Live TV, while "record"
// with "TV guide" gives nothing.
std::optional<GuideSettingLink> guideSetting(const QString &guideId, const QString &sectionTitle)
{
    // Built on the first lookup and reused afterwards, so the rows are converted and hashed once
    // and not for each section card that asks.
    static const LinkTable links = makeLinks();
    // constFind leaves the table as it is when the key is missing, and it gives one iterator that
    // serves both the test and the read, so the key is hashed once.
    const auto it = links.constFind(linkKey(guideId, sectionTitle));
    // An unlinked section and an unknown guide id both end here and look the same to the caller.
    // The test has to come before the read below, because the end iterator must not be
    // dereferenced.
    if (it == links.cend())
        return std::nullopt;
    // Copies the link into the optional, so the caller's value is independent of the table.
    return *it;
}

// The keys that work the same on every screen. The list stands apart from the articles so that it
// can be shown by itself; makeGuides() copies it as the start of the "Your remote" section.
const QStringList &remoteKeysEverywhere()
{
    // Each entry is a whole line, with the key, a colon and what it does, so a change here also
    // shows in the player article. That article is put together once, which is why the list is
    // const and fixed from the first call on.
    static const QStringList lines{
        QStringLiteral("The ring (Up, Down, Left, Right): Move around the screen."),
        QStringLiteral("OK, the middle button: Choose what is highlighted."),
        QStringLiteral("Back: Go back one step."),
    };
    return lines;
}

// The keys whose meaning depends on what is playing. makeGuides() places them after the general
// keys and under a heading line, so they read as additions to that list.
const QStringList &remoteKeysWhileWatching()
{
    // The condition is written into the line wherever a key has more than one meaning: Left opens
    // the small TV guide on live TV but skips back 10 seconds in a film or episode. A new line for
    // a key that is already listed needs its condition too, or the two would contradict each
    // other.
    static const QStringList lines{
        QStringLiteral("OK: Show the controls, for pause, subtitles, sound and more."),
        QStringLiteral("Up and Down, on live TV: Change channel."),
        QStringLiteral("Left, on live TV: Open the small TV guide."),
        QStringLiteral("Right, on live TV: See what is on now and next."),
        QStringLiteral("Left and Right, in a film or episode: Skip back or forward 10 seconds."),
        QStringLiteral("Play/Pause: Pause, then carry on."),
        QStringLiteral("Back, while watching: Stop and go back."),
    };
    return lines;
}
