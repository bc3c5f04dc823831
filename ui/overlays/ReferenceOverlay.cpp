/*
 * Shows the reference player in an overlay card: the loaded reference songs on the left, playback
 * or sidechain help on the right, and controls that load, select, remove and hand a song to the
 * Match-EQ. The source, follow, lock, loop and listen controls are bound to faces.apvts
 * parameters; the song list is a snapshot of faces.referencePlayer that refresh renews only when
 * the player's change counter moves. refresh also joins every shown text into a signature and
 * repaints the card only when it differs. Clicks, dropped or chosen files and the match button act
 * on the player, then call refresh.
 */
#include "ui/overlays/ReferenceOverlay.h"

#include "audiofiles/AudioFileDecoder.h"
#include "processor/MatchControl.h"
#include "processor/MeterReadings.h"
#include "reference/ReferencePlayer.h"
#include "ui/overlays/OverlayBackdrop.h"
#include "ui/overlays/ReferenceFormat.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

namespace
{
    namespace referenceTexts
    {
        // The texts are UTF-8 bytes written as escapes; each use passes through text(), which
        // reads them as UTF-8.
        const char* const title = "REFERENZ-PLAYER";
        const char* const subtitle = "Vergleiche deinen Master mit fertigen Songs";
        const char* const fileSource = "Datei";
        const char* const sidechainSource = "Sidechain";
        const char* const fileSourceTip = "Referenz aus geladenen Dateien abspielen";
        // The literal is split after the escape because a hex escape takes every hex digit that
        // follows, and the "b" of the next word would otherwise join it; the same holds wherever
        // an escape meets a letter from a to f or a digit.
        const char* const sidechainSourceTip = "Referenz kommt aus der DAW \xc3\xbc" "ber den Sidechain-Eingang von Glanzwerk";
        const char* const follow = "Mit DAW starten/stoppen";
        const char* const followTip = "Ein: die Referenz l\xc3\xa4uft nur, solange die DAW spielt. Aus: sie l\xc3\xa4uft immer.";
        const char* const lock = "An Songposition koppeln";
        const char* const lockTip = "Die Referenz folgt der Position der DAW (z. B. eine fr\xc3\xbchere Fassung desselben Songs).";
        const char* const loop = "Schleife";
        const char* const loopTip = "Am Ende (oder am Ende der markierten Schleife) von vorn beginnen";
        const char* const listen = "Referenz h\xc3\xb6ren";
        const char* const listenTip = "Zwischen Master und Referenz umschalten (oben auch: Master | Original | Referenz)";
        const char* const load = "Datei laden \xe2\x80\xa6";
        const char* const loadTip = "WAV, AIFF, FLAC, MP3 oder OGG; bis zu vier Referenzen. Dateien lassen sich auch hierher ziehen.";
        const char* const match = "Als Match-EQ-Ziel";
        const char* const matchTip = "Diese Referenz f\xc3\xbcr Match-EQ, Tonbalance und Assistent (\xc2\xbbWie Referenz\xc2\xab) verwenden";
        const char* const close = "Schlie\xc3\x9f" "en";
        const char* const dialogTitle = "Referenz laden";
        const char* const references = "REFERENZEN";
        const char* const loading = "Wird geladen und vermessen \xe2\x80\xa6";
        const char* const noReference = "Noch keine Referenz. \xc2\xbb" "Datei laden \xe2\x80\xa6\xc2\xab oder Dateien hierher ziehen.";
        const char* const sidechainTitle = "SIDECHAIN";
        const char* const playbackTitle = "WIEDERGABE";
        const char* const sidechainHelp = "Leg die Referenz in der DAW auf eine eigene Spur und leite sie auf den Sidechain-Eingang von "
                                          "Glanzwerk (Cubase: Sidechain im Plugin-Fenster aktivieren, Reaper: Pins 3/4, Logic: "
                                          "Sidechain-Men\xc3\xbc oben rechts). Die Referenzspur selbst stummschalten bzw. nicht auf die "
                                          "Summe legen.";
        const char* const sidechainConnected = "Sidechain verbunden \xc2\xb7 Referenz kurzzeit ";
        const char* const sidechainMissing = "Sidechain ist in der DAW nicht verbunden.";
        const char* const chooseReference = "Links eine Referenz laden oder ausw\xc3\xa4hlen.";
        const char* const dot = " \xc2\xb7 ";
        const char* const quoteOpen = "\xc2\xbb";
        const char* const analysing = "\xc2\xab wird f\xc3\xbcr Match-EQ und Klangziel analysiert.";
    } // namespace texts

    // Reads the bytes as UTF-8; a juce::String made straight from a char pointer expects plain
    // ASCII.
    juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    const juce::Colour rowDetailColour { 0xffa9bbd6u };
    const juce::Colour errorColour { 0xffff8a6au };
    const juce::Colour listenOnColour { 0xffff7a2au };

    // The card has a fixed 900 × 600 size and is centred in resized; reference rows are 46 high
    // every 52 units from 34 below the list card's top, leaving 6 units between rows.
    constexpr float referenceCardWidth = 900.0f, referenceCardHeight = 600.0f;
    constexpr float rowTop = 34.0f, rowPitch = 52.0f, rowHeight = 46.0f;

    // The one place where a song is handed to the Match-EQ; true when its analysis started (it
    // supersedes one still running), false when it could not start.
    bool startMatchAnalysis (const ProcessorFaces& faces, const juce::File& file)
    {
        return faces.match.loadReference (file);
    }
} // namespace

// The source selector is made only when the "ref_source" parameter exists; the toggles are
// attached to their parameters, and the final refresh fills the track snapshot and the signature
// before the first paint.
ReferenceOverlay::ReferenceOverlay (const ProcessorFaces& p)
    : faces (p), waveform (p)
{
    if (auto* source = faces.apvts.getParameter ("ref_source"))
    {
        sourceSelector = std::make_unique<ui::Segmented> (*source, juce::StringArray { text (referenceTexts::fileSource), text (referenceTexts::sidechainSource) });
        // The tooltips go by index in the order of the names given above: 0 for the file source, 1
        // for the sidechain.
        sourceSelector->buttons[0]->setTooltip (text (referenceTexts::fileSourceTip));
        sourceSelector->buttons[1]->setTooltip (text (referenceTexts::sidechainSourceTip));
        addAndMakeVisible (*sourceSelector);
    }

    setupToggle (followButton, referenceTexts::follow, referenceTexts::followTip, "ref_follow", followAttachment);
    setupToggle (lockButton, referenceTexts::lock, referenceTexts::lockTip, "ref_lock", lockAttachment);
    setupToggle (loopButton, referenceTexts::loop, referenceTexts::loopTip, "ref_loop", loopAttachment);
    setupToggle (listenButton, referenceTexts::listen, referenceTexts::listenTip, "ref_listen", listenAttachment);
    listenButton.setColour (juce::TextButton::buttonOnColourId, listenOnColour);

    loadButton.setButtonText (text (referenceTexts::load));
    loadButton.setTooltip (text (referenceTexts::loadTip));
    loadButton.onClick = [this] { chooseFiles(); };
    matchButton.setButtonText (text (referenceTexts::match));
    matchButton.setTooltip (text (referenceTexts::matchTip));
    matchButton.onClick = [this] { useAsMatchTarget(); };
    closeButton.setButtonText (text (referenceTexts::close));
    // onClose may be unset, and the click then does nothing.
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    for (auto* button : { &loadButton, &matchButton, &closeButton })
        addAndMakeVisible (*button);

    addAndMakeVisible (waveform);
    refresh();
}

ReferenceOverlay::~ReferenceOverlay()
{
    fileChooser.reset(); // closes a dialog still open; its callback never runs after this
}

// Clicking flips the button's toggle state, and the attachment keeps that state and the parameter
// in step both ways; it is kept in the member passed in, so it lasts as long as that member holds
// it.
void ReferenceOverlay::setupToggle (juce::TextButton& button, const char* buttonText, const char* tooltip, const juce::String& parameterId,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    button.setButtonText (text (buttonText));
    button.setTooltip (text (tooltip));
    button.setClickingTogglesState (true);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (faces.apvts, parameterId, button);
    addAndMakeVisible (button);
}

//==============================================================================
bool ReferenceOverlay::fileMode() const
{
    // The raw value, cast and truncated, picks the source: 0 means file, as the selector lists the
    // file source first.
    return (int) faces.apvts.getRawParameterValue ("ref_source")->load() == 0;
}

const ReferencePlayer::TrackInfo* ReferenceOverlay::activeTrack() const
{
    // shownActive comes from the player and may be −1 or lie beyond an older snapshot; both give
    // null. The pointer points into tracks and holds only until the next snapshot replaces it.
    return shownActive >= 0 && shownActive < (int) tracks.size() ? &tracks[(size_t) shownActive] : nullptr;
}

bool ReferenceOverlay::refresh()
{
    auto& player = faces.referencePlayer;

    // The audio thread only tries the player's lock and plays silence when it is taken, so the
    // snapshot is taken only after the list changed (and copies just the track pointers under the lock).
    if (const auto changes = player.listChanges.load(); ! hasSnapshot || changes != snapshotChanges)
    {
        tracks = player.snapshot();
        snapshotChanges = changes;
        hasSnapshot = true;
    }

    // The active index is read on every call, whether or not a new snapshot was taken.
    shownActive = player.active.load();
    const bool files = fileMode();

    // In sidechain mode the waveform is hidden and given no track.
    waveform.setTrack (files ? activeTrack() : nullptr);
    waveform.setVisible (files);

    // Following, locking and looping apply to file playback only, so they are dimmed and disabled
    // for the sidechain.
    for (auto* button : { &followButton, &lockButton, &loopButton })
        ui::setEnabledDimmed (*button, files);

    // The match button needs a song to hand over, so it also waits for an active track.
    ui::setEnabledDimmed (matchButton, files && shownActive >= 0);
    // Listening applies to both sources, so this button stays enabled in either mode.
    ui::setEnabledDimmed (listenButton, true);
    waveform.repaintIfChanged();

    // Everything the card shows, as shown: a loudness that moves in a digit nobody sees does not
    // repaint the overlay.
    juce::StringArray shown { juce::String (shownActive), files ? "1" : "0", player.pendingLoads.load() > 0 ? "1" : "0",
                              player.lastError(), statusText, playbackLine(), levelMatchLine() };

    // Each row's name and details join the signature, so a song whose measurement arrives after
    // loading repaints its row.
    for (const auto& track : tracks)
        shown.add (track.name + rowDetails (track));

    const auto signature = shown.joinIntoString ("|");

    // Nothing visible changed: no repaint, and the caller learns so from the false.
    if (signature == stateSignature)
        return false;

    stateSignature = signature;
    // Repaints the card and its outline's pixels only; the backdrop beside it is left alone.
    repaint (ui::overlay::cardArea (cardBounds));
    return true;
}

//==============================================================================
juce::Rectangle<float> ReferenceOverlay::trackRowBounds (int index) const
{
    // Row 2, for example, starts 34 + 2 × 52 = 138 units below the list card's top and ends 46
    // units lower.
    return { trackListBounds.getX() + 12.0f, trackListBounds.getY() + rowTop + rowPitch * (float) index, trackListBounds.getWidth() - 24.0f,
             rowHeight };
}

juce::Rectangle<float> ReferenceOverlay::removeButtonBounds (int index) const
{
    const auto row = trackRowBounds (index);
    // A 24-unit square, 8 units below the row's top, ending 6 units before the row's right edge.
    return { row.getRight() - 30.0f, row.getY() + 8.0f, 24.0f, 24.0f };
}

// The remove button lies inside its row, so it is tested first; in the other order, a click on the
// cross would select the song instead. A position on no row gives an empty Hit.
ReferenceOverlay::Hit ReferenceOverlay::trackAt (juce::Point<float> position) const
{
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        if (removeButtonBounds (i).contains (position))
            return { i, true };

        if (trackRowBounds (i).contains (position))
            return { i, false };
    }

    return {};
}

void ReferenceOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = trackAt (e.position);

    // A click beside the rows does nothing.
    if (hit.index < 0)
        return;

    // The player's list may have moved since the rows were drawn (a finished load drops the oldest
    // song), so the click names the song it was aimed at, not its place in the list.
    const juce::File file (tracks[(size_t) hit.index].path);

    // The cross removes the song; the rest of the row makes it the active one.
    if (hit.onRemoveButton)
        faces.referencePlayer.removeFile (file);
    else
        faces.referencePlayer.setActiveFile (file);

    // The list or the active song has just changed, so refresh takes a new snapshot once the
    // player's change counter has moved, and repaints if anything shown differs.
    refresh();
}

//==============================================================================
bool ReferenceOverlay::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Judged by the extension alone, so no file is touched while dragging; one song among other
    // files is enough to accept the drag.
    for (const auto& path : files)
        if (audioFile::hasSongFileExtension (juce::File (path)))
            return true;

    return false;
}

void ReferenceOverlay::fileDragEnter (const juce::StringArray&, int, int)
{
    // The hover state only changes the rim drawn in paint, and it is not part of the refresh
    // signature, so the card is repainted here directly.
    dragHover = true;
    repaint (ui::overlay::cardArea (cardBounds));
}

void ReferenceOverlay::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint (ui::overlay::cardArea (cardBounds));
}

void ReferenceOverlay::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop ends the hover, and the errors of earlier loads are cleared so only this drop's
    // failures show.
    dragHover = false;
    faces.referencePlayer.clearErrors();

    juce::Array<juce::File> songs;

    // Files without a song extension are left out without a message.
    for (const auto& path : files)
        if (audioFile::hasSongFileExtension (juce::File (path)))
            songs.add (juce::File (path));

    // The player keeps the last four; whether each is a file is asked on its worker.
    faces.referencePlayer.loadLatest (songs);

    refresh();
    // refresh repaints only when its signature changes, and the hover outline is not in it, so
    // this repaint is what turns the outline off.
    repaint (ui::overlay::cardArea (cardBounds));
}

void ReferenceOverlay::chooseFiles()
{
    // The start folder is looked up first and the dialog opens in that lookup's callback, so
    // nothing on the message thread waits for the folder.
    ui::whenStartFolderFound (*this, ui::musicFolderOrHome, [this] (const juce::File& startFolder) {
        ui::chooseFilesAsync (fileChooser, text (referenceTexts::dialogTitle), startFolder, ui::referenceFilePattern(), true, ui::dialogParent (*this),
                              [safeThis = juce::Component::SafePointer<ReferenceOverlay> (this)] (const juce::Array<juce::File>& files) {
                                  // The overlay may be deleted while the dialog is open; the
                                  // SafePointer is then null and the choice is dropped.
                                  if (safeThis != nullptr)
                                      safeThis->onFilesChosen (files);
                              });
    });
}

void ReferenceOverlay::onFilesChosen (const juce::Array<juce::File>& files)
{
    // Each file of this choice that fails shows its message until the user chooses again.
    faces.referencePlayer.clearErrors();

    juce::Array<juce::File> songs;

    // Only entries with an empty path are left out; nothing is checked on disk here.
    for (const auto& file : files)
        if (file.getFullPathName().isNotEmpty())
            songs.add (file);

    // A folder or a file that has gone meanwhile is passed over by the player's worker: asked
    // here, the question would hold the message thread while a share does not answer.
    faces.referencePlayer.loadLatest (songs);

    refresh();
}

void ReferenceOverlay::useAsMatchTarget()
{
    const auto* track = activeTrack();

    // Without an active song there is nothing to analyse, and the status line stays as it was.
    if (track == nullptr)
        return;

    // On success the status names the song; on failure it shows the Match-EQ's own error text.
    if (startMatchAnalysis (faces, juce::File (track->path)))
        statusText = text (referenceTexts::quoteOpen) + track->name + text (referenceTexts::analysing);
    else
        statusText = faces.match.getReferenceError();

    refresh();
    // The card is repainted even when refresh finds the same signature, as when the same status is
    // set twice.
    repaint (ui::overlay::cardArea (cardBounds));
}

//==============================================================================
juce::String ReferenceOverlay::rowDetails (const ReferencePlayer::TrackInfo& track) const
{
    // Loudness, true peak and rounded length joined by the separator: a song of −14.04 LUFS, −1.0
    // dBTP and 185 s reads "-14.0 LUFS", "TP -1.0 dBTP" and "3:05"; an unmeasured level shows
    // formatLevel's dash.
    return ui::formatLevel (track.lufs, "LUFS") + text (referenceTexts::dot) + "TP " + ui::formatLevel (track.truePeak, "dBTP") + text (referenceTexts::dot)
           + ui::formatTime (track.durationSeconds);
}

juce::String ReferenceOverlay::playbackLine() const
{
    // In sidechain mode the line tells whether the sidechain carries a signal and, if it does,
    // gives its short-term loudness.
    if (! fileMode())
    {
        if (faces.meters.sidechainActive.load())
            return text (referenceTexts::sidechainConnected) + ui::formatLevel (faces.meters.sidechainShortTermLufs.load(), "LUFS");

        return text (referenceTexts::sidechainMissing);
    }

    const auto* track = activeTrack();

    if (track == nullptr)
        return text (referenceTexts::chooseReference);

    // The loudness range bypasses formatLevel, so it always prints its value with one decimal.
    return "Referenz " + ui::formatLevel (track->lufs, "LUFS") + " integriert" + text (referenceTexts::dot) + "True Peak "
           + ui::formatLevel (track->truePeak, "dBTP") + text (referenceTexts::dot) + "LRA " + juce::String (track->lra, 1) + " LU";
}

juce::String ReferenceOverlay::levelMatchLine() const
{
    juce::String matching = "aus";

    // The level-match parameter counts as on above 0.5; the metered offset is then shown with its
    // sign, 2.34 as "+2.3 dB" and 0 as "+0.0 dB", and otherwise the text reads "aus".
    if (faces.apvts.getRawParameterValue ("match_level")->load() > 0.5f)
    {
        const float offset = faces.meters.referenceLevelOffsetDb.load();
        matching = (offset >= 0.0f ? "+" : "") + juce::String (offset, 1) + " dB";
    }

    return "Master kurzzeit " + ui::formatLevel (faces.meters.outputShortTermLufs.load(), "LUFS") + text (referenceTexts::dot)
           + "Pegelausgleich der Referenz " + matching;
}

//==============================================================================
void ReferenceOverlay::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // Centred: an editor of 1200 × 800 puts the card at (150, 100).
    cardBounds = { (W - referenceCardWidth) / 2.0f, (H - referenceCardHeight) / 2.0f, referenceCardWidth, referenceCardHeight };

    // Child bounds are integer offsets from the card's truncated top-left corner.
    const int cx = (int) cardBounds.getX();
    const int cy = (int) cardBounds.getY();
    const auto cardRight = cardBounds.getRight();
    const auto cardBottom = cardBounds.getBottom();

    if (sourceSelector != nullptr)
        sourceSelector->setBounds (cx + 26, cy + 74, 200, 30);

    followButton.setBounds (cx + 238, cy + 74, 190, 30);
    lockButton.setBounds (cx + 436, cy + 74, 190, 30);
    loopButton.setBounds (cx + 634, cy + 74, 100, 30);

    const float listX = (float) (cx + 26);
    const float listY = (float) (cy + 118);
    // The list card starts 118 below the card's top and ends 70 above its bottom: for a card at y
    // 100, it spans 218 to 630, 412 high.
    trackListBounds = { listX, listY, 300.0f, cardBottom - 70.0f - listY };
    // The playback card begins 14 units right of the 300-wide list and ends 26 inside the card's
    // right edge: for a card at x 150, it runs from 490 to 1024, 534 wide.
    playbackBounds = { listX + 314.0f, listY, cardRight - 26.0f - (listX + 300.0f) - 14.0f, trackListBounds.getHeight() };

    // Each value is truncated toward zero, not rounded, as the card's origin is above.
    const auto truncated = [] (float x, float y, float w, float h) {
        return juce::Rectangle<int> ((int) x, (int) y, (int) w, (int) h);
    };

    // The load button sits 44 above the list card's foot, inset 12 on each side of the card's 300
    // width.
    loadButton.setBounds (truncated (trackListBounds.getX() + 12.0f, trackListBounds.getBottom() - 44.0f, 276.0f, 32.0f));
    // The waveform ends 84 above the playback card's bottom, leaving room for paint's three text
    // lines, which start 74 above the bottom.
    waveform.setBounds (truncated (playbackBounds.getX() + 12.0f, playbackBounds.getY() + 34.0f, playbackBounds.getWidth() - 24.0f,
                                   playbackBounds.getHeight() - 118.0f));
    // The listen, match and close buttons share one row 52 above the card's bottom.
    listenButton.setBounds (truncated ((float) cx + 26.0f, cardBottom - 52.0f, 190.0f, 32.0f));
    matchButton.setBounds (truncated ((float) cx + 226.0f, cardBottom - 52.0f, 190.0f, 32.0f));
    closeButton.setBounds (truncated (cardRight - 166.0f, cardBottom - 52.0f, 140.0f, 32.0f));
}

void ReferenceOverlay::paint (juce::Graphics& g)
{
    namespace colours = ui::colours;

    // Beside the card only the backdrop is repainted, along its edges only its rim.
    // A file dragged over the card lights its outline.
    const ui::overlay::CardRim rim { dragHover ? colours::accent : colours::outline, dragHover ? 2.5f : 1.0f, 16.0f };

    // Dims the editor with the background colour at 72 % opacity; where the repainted area reaches
    // only the backdrop or the rim, the card's content is skipped.
    if (ui::overlay::drawBackdropAndRim (g, colours::withAlphaFraction (colours::background, 0.72f), cardBounds, rim)
        != ui::overlay::CardReach::inside)
        return;

    ui::drawSectionTitle (g, referenceTexts::title, { cardBounds.getX() + 26.0f, cardBounds.getY() + 20.0f, cardBounds.getWidth() - 52.0f, 16.0f },
                          juce::Justification::centredLeft);
    g.setColour (colours::white);
    g.setFont (ui::makeFont (22.0f, ui::bold));
    g.drawText (text (referenceTexts::subtitle), juce::Rectangle<float> (cardBounds.getX() + 26.0f, cardBounds.getY() + 36.0f, cardBounds.getWidth() - 52.0f, 32.0f),
                juce::Justification::centredLeft, true);

    // Left card: the songs.
    const auto& list = trackListBounds;
    ui::drawCard (g, list, 12.0f);
    ui::drawSectionTitle (g, referenceTexts::references, { list.getX() + 14.0f, list.getY() + 10.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto row = trackRowBounds (i);

        // The active song is filled and outlined in blue; the others get a faint fill.
        if (i == shownActive)
        {
            g.setColour (colours::withAlphaFraction (colours::blue, 0.28f));
            g.fillRoundedRectangle (row, 8.0f);
            g.setColour (colours::blue);
            g.drawRoundedRectangle (row.reduced (0.5f), 8.0f, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (0x10ffffffu));
            g.fillRoundedRectangle (row, 8.0f);
        }

        g.setColour (colours::white);
        g.setFont (ui::makeFont (13.0f, ui::bold));
        // Name and details stop 40 units before the row's right edge, clear of the remove cross.
        g.drawText (track.name, juce::Rectangle<float> (row.getX() + 10.0f, row.getY() + 4.0f, row.getWidth() - 50.0f, 19.0f),
                    juce::Justification::centredLeft, true);

        g.setColour (rowDetailColour);
        g.setFont (ui::makeFont (11.5f, ui::plain));
        g.drawText (rowDetails (track), juce::Rectangle<float> (row.getX() + 10.0f, row.getY() + 24.0f, row.getWidth() - 50.0f, 18.0f),
                    juce::Justification::centredLeft, true);

        const auto cross = removeButtonBounds (i);
        const float sx = cross.getX(), sy = cross.getY();
        g.setColour (rowDetailColour);
        // Two diagonals from 7 to 17 units inside the 24-unit button, so the cross is centred on
        // it.
        g.drawLine (sx + 7.0f, sy + 7.0f, sx + 17.0f, sy + 17.0f, 1.6f);
        g.drawLine (sx + 17.0f, sy + 7.0f, sx + 7.0f, sy + 17.0f, 1.6f);
    }

    auto& player = faces.referencePlayer;
    // The text below the list starts 4 units under where the next row would begin: with two songs,
    // 34 + 2 × 52 + 4 = 142 below the list card's top.
    const float y0 = list.getY() + rowTop + rowPitch * (float) tracks.size() + 4.0f;
    const float textX = list.getX() + 14.0f;
    const float textWidth = list.getWidth() - 28.0f;
    juce::Rectangle<float> errorArea;

    g.setColour (rowDetailColour);
    g.setFont (ui::makeFont (12.0f, ui::italic));

    // While songs load, the loading line comes first and an error gets 22 units from 38 below it;
    // otherwise an error gets 40 units from 20 below, and an empty list shows the placeholder in
    // up to three lines.
    if (player.pendingLoads.load() > 0)
    {
        g.drawText (text (referenceTexts::loading), juce::Rectangle<float> (textX, y0, textWidth, 18.0f), juce::Justification::centredLeft, true);
        errorArea = { textX, y0 + 38.0f, textWidth, 22.0f };
    }
    else
    {
        errorArea = { textX, y0 + 20.0f, textWidth, 40.0f };

        if (tracks.empty())
            g.drawFittedText (text (referenceTexts::noReference), juce::Rectangle<float> (textX, y0, textWidth, 60.0f).toNearestInt(),
                              juce::Justification::topLeft, 3);
    }

    if (const auto error = player.lastError(); error.isNotEmpty())
    {
        g.setColour (errorColour);
        // Allows at least two lines, or as many as the error holds, before the text is squeezed to
        // fit.
        g.drawFittedText (error, errorArea.toNearestInt(), juce::Justification::topLeft, std::max (2, juce::StringArray::fromLines (error).size()));
    }

    // Right card: playback or the sidechain.
    const auto& play = playbackBounds;
    const bool files = fileMode();
    ui::drawCard (g, play, 12.0f);
    ui::drawSectionTitle (g, files ? referenceTexts::playbackTitle : referenceTexts::sidechainTitle, { play.getX() + 14.0f, play.getY() + 10.0f, 200.0f, 16.0f },
                          juce::Justification::centredLeft);

    const float lineX = play.getX() + 14.0f;
    const float lineWidth = play.getWidth() - 28.0f;
    // The bottom text lines sit 20 apart from 74 above the card's bottom: playback first, then
    // level match, then the status.
    const float P = play.getBottom() - 74.0f;
    const auto line = [&] (float y) { return juce::Rectangle<float> (lineX, y, lineWidth, 20.0f); };

    g.setFont (ui::makeFont (12.5f, ui::plain));

    // The sidechain help may take up to six lines; the playback line below turns to the error
    // colour while no sidechain signal is present.
    if (! files)
    {
        g.setColour (colours::text);
        g.drawFittedText (text (referenceTexts::sidechainHelp), juce::Rectangle<float> (lineX, play.getY() + 40.0f, lineWidth, 120.0f).toNearestInt(),
                          juce::Justification::topLeft, 6);
        g.setColour (faces.meters.sidechainActive.load() ? colours::white : errorColour);
    }
    else
    {
        // In file mode the line is dimmed until a song is active.
        g.setColour (activeTrack() != nullptr ? colours::white : rowDetailColour);
    }

    g.drawText (playbackLine(), line (P), juce::Justification::centredLeft, true);

    g.setColour (rowDetailColour);
    g.drawText (levelMatchLine(), line (P + 20.0f), juce::Justification::centredLeft, true);

    // The status line, set by useAsMatchTarget, is drawn only when it holds text.
    if (statusText.isNotEmpty())
    {
        g.setColour (colours::accent);
        g.drawText (statusText, line (P + 40.0f), juce::Justification::centredLeft, true);
    }
}
