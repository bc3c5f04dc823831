#pragma once

#include "assistant/TargetCurve.h"
#include "assistant/TargetCurveStore.h"
#include "processor/ProcessorFaces.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/ShownKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// "EIGENE ZIELKURVEN": lists the saved target curves, learns a new one from a folder of finished
// songs on the processor's builder thread, and shows a curve with the spread of its songs against
// the built-in balanced target and the master's spectrum, its loudness figures and its songs, each
// of which can be switched in or out. Message thread only; the editor calls refresh from its timer
// while the overlay is visible.
//
// The curve folder may lie on a network share that stops answering, so the overlay reads no file
// on the message thread: listing the folder and loading a curve run on background threads, and
// their results arrive later on the message thread.
class CurveOverlay : public juce::Component, public juce::ListBoxModel
{
public:
    /** Reads the saved curves of the curve folder; called on a background thread. */
    using CurveLister = std::function<targets::CurveListing()>;

    explicit CurveOverlay (const ProcessorFaces&, CurveLister lister = [] { return targets::listCurveFolder(); });
    ~CurveOverlay() override;

    /** Takes a finished build over, sets the buttons for the builder's state and repaints. */
    void refresh();

    /** Starts reading the saved curve at this index of `curves` and shows it once read; an
        unreadable file leaves the shown curve as it was. Always disarms the delete button at once. */
    void loadCurve (int index);

    /** Starts listing the curve folder; once the list has arrived, `curves` holds it and then runs.
        A newer listing replaces one still under way, and what waited for that runs after it. */
    void reloadCurveList (std::function<void()> then = {});

    /** A listing or a curve asked for has not arrived yet. */
    bool isReading() const { return listTaken != listAsked || loadTaken != loadAsked; }

    /** Opens the folder dialog; the chosen folder goes to learnFromFolder. */
    void chooseFolder();

    /** Starts a build on the songs of the folder (or one song file) unless one runs; the songs are
        collected on the builder thread. */
    void learnFromFolder (const juce::File& folderOrFile);

    /** Makes the shown curve the target of assistant and Tonbalance, each choice set as one gesture. */
    void useAsTarget();

    /** First click arms, second click deletes the shown curve's file. */
    void deleteCurve();

    /** Ends the build at once ("Abgebrochen."), also one stuck in a read; a new one may start. */
    void cancelLearning();

    /** The row of the i-th drawn saved curve. */
    juce::Rectangle<float> curveRowBounds (int i) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    std::function<void()> onClose;

    ProcessorFaces faces;

    // Found with each listing, on its thread: finding it reads the system's folder settings from
    // disk, and the saved curves' rows look their files up on every paint.
    juce::File curveFolder;

    juce::Rectangle<float> cardBounds, listBounds, curveBounds, plotBounds;

    juce::TextButton learnButton, useButton, deleteButton, cancelButton, closeButton;
    juce::ListBox songList;
    std::unique_ptr<ui::FileDialog> folderChooser;

    // The saved curves with the files they were read from: loading and deleting go by the file,
    // so two curves of one name, or a name changed by hand in its file, still reach their own file.
    std::vector<targets::StoredCurve> curves;
    int firstCurveRow = 0;  // the curve in the first drawn row; the rest are reached by scrolling

    targets::Curve shownCurve;
    juce::File shownFile;   // the file shownCurve was read from
    bool curveLoaded = false;
    bool deleteArmed = false;
    juce::String statusText;
    juce::String silentFilesText; // the curve files the last listing got no answer from

private:
    void onFolderChosen (const juce::File&);
    void showOwnOrFirstCurve();

    const CurveLister lister;

    // Requests are numbered so that only the newest listing and the newest curve are taken.
    int listAsked = 0, listTaken = 0, loadAsked = 0, loadTaken = 0;
    std::vector<std::function<void()>> afterListing;

    /** The listed curve of that name, preferring the one in the name's own file; −1 when none. */
    int indexOfCurve (const juce::String& name) const;
    int indexOfShownCurve() const;

    void paintSavedCurves (juce::Graphics&);
    void paintProgress (juce::Graphics&);
    void paintCurvePlot (juce::Graphics&);
    void paintFigures (juce::Graphics&);

    ui::ShownState shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveOverlay)
};
