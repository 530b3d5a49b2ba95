/*
 * Holds the help texts of the options as one fixed table, built once and handed out by reference.
 * A row is a title, the text that explains it and an optional short key, which several rows may
 * share, such as "accessibility" or "kids". Rows are looked up by title, so a title here has to
 * stay the same as the one the option is looked up with. The table reads no settings and no state:
 * a text explains what an option does and cannot tell whether it is on. What is done with a key is
 * decided by the code that uses the rows.
 */
#include "ui/screens/root/option_info.h"

// The help of every option that has more to say than its title, in the order the automatic help
// looks titles up.
const QList<OptionHelp> &OptionInfo::helpMap()
{
    // Built on the first call and kept for the rest of the run; C++ makes that first construction
    // happen once even if threads race for it. Each title appears once. A row without a key says
    // std::nullopt, as "Language" does, which is not the same as an empty key. Long texts are
    // split into adjacent literals that the compiler joins with nothing between them, so each
    // piece but the last ends in a space: "Deep " and "space" give "Deep space". Some texts quote
    // another option's title, as "Interface size" quotes "Text and menu size", so renaming one
    // means editing both rows.
    static const QList<OptionHelp> map{
        {QStringLiteral("Cabinet look"),
         QStringLiteral("The style of the shelves in the Collector's Cabinet: warm Walnut wood, dark Carbon or Deep "
                        "space. Only the look changes."),
         std::nullopt},
        {QStringLiteral("Home card"),
         QStringLiteral("Choose what this card shows on Zodovad Basic Home, or hide it. Each profile keeps its own "
                        "choices."),
         QStringLiteral("look")},
        {QStringLiteral("Easy remote"),
         QStringLiteral("Keeps the screens simple for the remote: bigger targets, fewer buttons and OK does the "
                        "obvious thing."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Text and menu size"),
         QStringLiteral("Makes menus, tiles and text bigger or smaller everywhere in Luro, all together, so screens "
                        "stay tidy. Choose Large or Extra large if text is hard to read from the sofa, or Compact to "
                        "fit more on a small screen. It only changes this device."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Interface size"),
         QStringLiteral("Makes menus, tiles and text bigger or smaller everywhere in Luro, all together. The same "
                        "setting as Text and menu size in Accessibility."),
         QStringLiteral("accessibility")},
        {QStringLiteral("High contrast"),
         QStringLiteral("Uses stronger colours and clearer outlines so text and the focused item stand out."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Colour-blind friendly colours"),
         QStringLiteral("Swaps colours that are hard to tell apart, such as red and green, for ones that stay "
                        "clear for everyone."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Reduce motion"),
         QStringLiteral("Turns off animations, sliding banners and moving previews, for a calmer screen. It is the "
                        "same switch as Flat mode, so it also makes Luro quicker on older sticks and boxes."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Subtitles on by themselves"),
         QStringLiteral("Turns subtitles on whenever a programme or film has them, so you never have to look for "
                        "them."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Subtitle size"),
         QStringLiteral("Makes subtitles bigger or smaller. Pick the size you can read comfortably from where you "
                        "sit."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Subtitles on a dark box"),
         QStringLiteral("Puts a dark box behind subtitles so they stay readable over bright pictures."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Yellow subtitles"),
         QStringLiteral("Shows subtitles in yellow, which many people find easier to read than white."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Mono sound"),
         QStringLiteral("Plays everything through both speakers, so nothing is lost if you hear better in one ear or "
                        "use one earphone. While it is on, surround sound to a soundbar is switched off."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Clearer speech"),
         QStringLiteral("Lifts voices above music and effects, so dialogue is easier to follow."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Sound balance"),
         QStringLiteral("Moves the sound towards the left or right speaker."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Match sound to picture"),
         QStringLiteral("If voices arrive before or after lips move, shift the sound here until they match."),
         QStringLiteral("accessibility")},
        {QStringLiteral("Colours"),
         QStringLiteral("Chooses the colour scheme of Luro. Each profile can have its own."),
         QStringLiteral("look")},
        {QStringLiteral("Highlight colour"),
         QStringLiteral("The colour of the focus ring and the buttons. Signature keeps the scheme's own colour."),
         QStringLiteral("look")},
        {QStringLiteral("Style"),
         QStringLiteral("How panels are drawn: flat, glass or the scheme's own finish. Flat is the quickest on "
                        "older devices."),
         QStringLiteral("look")},
        {QStringLiteral("24-hour clock"), QStringLiteral("Shows times as 19:30 instead of 7:30pm, everywhere in Luro."),
         std::nullopt},
        {QStringLiteral("Show channel numbers"),
         QStringLiteral("Shows each channel's number beside its name in the channel lists and the guide."),
         QStringLiteral("live")},
        {QStringLiteral("Language"),
         QStringLiteral("The language of Luro's menus and messages. Programmes keep their own languages."),
         std::nullopt},
        {QStringLiteral("Play videos with"),
         QStringLiteral("Plays videos in Luro's own player, or hands them to another player app if you prefer "
                        "one."),
         QStringLiteral("watching")},
        {QStringLiteral("Picture size"),
         QStringLiteral("How the picture fills the screen: fit it whole, fill the screen or stretch it."),
         QStringLiteral("watching")},
        {QStringLiteral("Carry on on my other devices"),
         QStringLiteral("Lets you carry on watching on your other Luro devices from where you stopped."),
         QStringLiteral("watching")},
        {QStringLiteral("How much to show"),
         QStringLiteral("Everyday settings shows what most people need. All settings also shows the technical "
                        "options, such as hardware decoding, buffer size and stream format, marked \"Advanced\" in "
                        "each section. Nothing changes when you switch; it only shows or hides options."),
         std::nullopt},
        {QStringLiteral("No-spoiler mode"),
         QStringLiteral("Hides scores and results in the guide and in sport listings, so you can watch a recording "
                        "without knowing how it ends."),
         QStringLiteral("watching")},
        {QStringLiteral("Picture-in-picture"),
         QStringLiteral("Keeps playing in a small window while you do something else."),
         QStringLiteral("watching")},
        {QStringLiteral("Hardware decoding"),
         QStringLiteral("Lets the device's video chip decode the picture, which is smoother and cooler. Turn it off "
                        "only if you see a green or broken picture."),
         QStringLiteral("troubleshooting")},
        {QStringLiteral("Match frame rate"),
         QStringLiteral("Switches the screen to the programme's own frame rate for smoother movement, where the "
                        "screen allows it. The screen may go dark for a moment when a video starts."),
         QStringLiteral("watching")},
        {QStringLiteral("Surround sound to a soundbar"),
         QStringLiteral("Sends surround sound untouched to a soundbar or receiver that can decode it."),
         QStringLiteral("watching")},
        {QStringLiteral("Auto-switch to a backup stream"),
         QStringLiteral("When a channel stops, Luro tries the same channel from another account or a copy in "
                        "another quality, so you keep watching."),
         QStringLiteral("live")},
        {QStringLiteral("Buffer ahead"),
         QStringLiteral("How many seconds of the programme Luro keeps ready in advance. More buffer means fewer "
                        "pauses on slow or busy Wi-Fi; less means channels start a little faster."),
         QStringLiteral("troubleshooting")},
        {QStringLiteral("Live rewind"),
         QStringLiteral("Keeps the last minutes of a live channel so you can pause and rewind it."),
         QStringLiteral("watching")},
        {QStringLiteral("Live stream format"),
         QStringLiteral("The format your service sends live channels in. Change it only if channels do not start "
                        "or keep stopping."),
         QStringLiteral("troubleshooting")},
        {QStringLiteral("Allow invalid home certificates"),
         QStringLiteral("Only for a trusted home server. This weakens certificate checks for provider video and "
                        "guide connections"),
         QStringLiteral("troubleshooting")},
        {QStringLiteral("When the app opens"),
         QStringLiteral("Chooses what Luro shows when it opens: the home screen, Live TV or the last channel you "
                        "watched."),
         QStringLiteral("live")},
        {QStringLiteral("Zodovad"),
         QStringLiteral("Chooses the layout of the home screen and the channel lists."),
         QStringLiteral("live")},
        {QStringLiteral("Group style"),
         QStringLiteral("How channel groups are shown: as a list beside the channels or as tiles."),
         QStringLiteral("live")},
        {QStringLiteral("Channel style"),
         QStringLiteral("How channels are shown in a group: as a list with what is on now, or as tiles."),
         QStringLiteral("live")},
        {QStringLiteral("Guide time correction"),
         QStringLiteral("If programmes in the guide start an hour early or late, your service's guide is in a "
                        "different time zone. Move it here until the times match what is on screen."),
         QStringLiteral("live")},
        {QStringLiteral("Phone remote"),
         QStringLiteral("Lets a paired phone or tablet act as the remote and keyboard of this device."),
         QStringLiteral("send_to_tv")},
        {QStringLiteral("Let phones send to this device"),
         QStringLiteral("Lets phones on your home network send sign-ins, channels and videos to this device. "
                        "Each phone must be paired first."),
         std::nullopt},
        {QStringLiteral("Manage groups"),
         QStringLiteral("Chooses which channel groups children can see in Kids mode."),
         QStringLiteral("kids")},
        {QStringLiteral("Refresh channels & guide"),
         QStringLiteral("Loads the channel list and the guide again from your service, for when something new is "
                        "missing."),
         QStringLiteral("troubleshooting")},
        {QStringLiteral("TV accounts"),
         QStringLiteral("Adds more TV accounts. Their channels join one list, and a channel that stops can play from "
                        "another account."),
         QStringLiteral("accounts")},
        {QStringLiteral("Movies & TV Shows login"),
         QStringLiteral("Where films and series come from: the same login as your channels, another login or a "
                        "home media server."),
         QStringLiteral("accounts")},
        {QStringLiteral("Users"),
         QStringLiteral("The sign-ins saved on this device. Switch between them or remove one you no longer use."),
         QStringLiteral("accounts")},
        {QStringLiteral("Manage profiles"),
         QStringLiteral("Adds, renames or removes the profiles of your household. Each keeps its own favourites and "
                        "history."),
         QStringLiteral("household")},
        {QStringLiteral("Save master profile"),
         QStringLiteral("Saves every profile, sign-in and setting into one backup file, so you can set up this "
                        "device again in one step."),
         QStringLiteral("household")},
        {QStringLiteral("Load master profile"),
         QStringLiteral("Restores profiles, sign-ins and settings from a backup file. What is on this device now is "
                        "replaced."),
         QStringLiteral("household")},
        {QStringLiteral("Look"), QStringLiteral("The colours and style of Kids mode."), QStringLiteral("kids")},
        {QStringLiteral("Start Kids mode"),
         QStringLiteral("Switches to Kids mode now. Leaving it needs the grown-ups' PIN."),
         QStringLiteral("kids")},
        {QStringLiteral("Daily time limit"),
         QStringLiteral("How long children may watch each day. When the time is up, Kids mode asks for the "
                        "grown-ups' PIN."),
         QStringLiteral("kids")},
        {QStringLiteral("Bedtime"),
         QStringLiteral("The time after which Kids mode stops playing until the morning."),
         QStringLiteral("kids")},
        {QStringLiteral("Keep this device on Luro"),
         QStringLiteral("Stops children leaving Luro while Kids mode is on, where the device allows it."),
         QStringLiteral("kids")},
        {QStringLiteral("Send crash reports"),
         QStringLiteral("Sends a short report when something goes wrong, without your sign-ins, so it can be "
                        "fixed."),
         QStringLiteral("privacy")},
        {QStringLiteral("User agent"),
         QStringLiteral("Leave this as it is unless your service asks you to change it."),
         QStringLiteral("troubleshooting")},
    };
    // Every call returns the same list, so a caller may hold the reference, or a pointer to a row,
    // until static objects are destroyed at exit. It is const, so no caller can add, reorder or
    // edit rows through it; a new row belongs in the initialiser above, at the place where the
    // lookup order wants it. The rows hold the English literals as written, with no call to the
    // translator here, so the list stays the same when the language changes, and translating a
    // text is left to the code that shows it.
    return map;
}
