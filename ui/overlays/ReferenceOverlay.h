#pragma once

#include "processor/ProcessorFaces.h"
#include "reference/ReferencePlayer.h"
#include "ui/overlays/ReferenceWaveform.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// "REFERENZ-PLAYER": where the reference comes from (files or the host's sidechain), the up to
// four reference songs with their loudness, loading by dialog or drop, choosing and removing a
// song, listening and playback options, the waveform of the active song, the loudness comparison
// and the hand-over of a song to the Match-EQ. Everything it shows belongs to the processor and
// its player; the editor's timer refreshes it while it is visible.
class ReferenceOverlay : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit ReferenceOverlay (const ProcessorFaces&);
    ~ReferenceOverlay() override;

    /** Takes a new snapshot of the player and repaints the card only when what it shows changed.
        Returns whether the card was repainted. */
    bool refresh();

    juce::Rectangle<float> trackRowBounds (int index) const;
    juce::Rectangle<float> removeButtonBounds (int index) const;

    /** The drawn row under the point and whether the point is on its cross; index −1 for none. */
    struct Hit
    {
        int index = -1;
        bool onRemoveButton = false;
    };
    Hit trackAt (juce::Point<float> position) const;

    void chooseFiles();
    void onFilesChosen (const juce::Array<juce::File>& files);
    void useAsMatchTarget();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::function<void()> onClose;

    ProcessorFaces faces;
    juce::Rectangle<float> cardBounds, trackListBounds, playbackBounds;
    std::unique_ptr<ui::Segmented> sourceSelector;
    juce::TextButton followButton, lockButton, loopButton, listenButton;
    juce::TextButton loadButton, matchButton, closeButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> followAttachment, lockAttachment, loopAttachment,
        listenAttachment;
    ReferenceWaveform waveform;
    std::unique_ptr<ui::FileDialog> fileChooser;
    std::vector<ReferencePlayer::TrackInfo> tracks;
    juce::String stateSignature;
    juce::String statusText;
    bool dragHover = false;

private:
    void setupToggle (juce::TextButton& button, const char* text, const char* tooltip, const juce::String& parameterId,
                      std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment);

    bool fileMode() const;
    /** The active track as last drawn; null when none is valid. */
    const ReferencePlayer::TrackInfo* activeTrack() const;
    juce::String rowDetails (const ReferencePlayer::TrackInfo& track) const;
    juce::String playbackLine() const;
    juce::String levelMatchLine() const;

    int shownActive = -1;
    juce::uint32 snapshotChanges = 0; // the player's listChanges when tracks was taken
    bool hasSnapshot = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceOverlay)
};
