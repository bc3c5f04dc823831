// A view that repaints only where its spectra's lines moved must end up with the very picture a
// full repaint gives: painting over the previous picture within the areas it asked for, as the
// window's repaint does, has to match painting it all afresh, pixel for pixel.
#include "assistant/ModuleTable.h"
#include "dsp/EqBandSettings.h"
#include "ui/RepaintRecorder.h"
#include "ui/SamePixels.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/MultibandPanel.h"
#include "ui/panels/PanelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
    using Spectrum = std::vector<float>;

    // A spectrum of the analyser's 2048 bins (48 kHz) that looks like music: a slow tilt and sway,
    // a bass line's harmonics, and an uneven floor of noise from the seed.
    Spectrum music (unsigned seed, float offsetDb = 0.0f, int shiftBins = 0)
    {
        Spectrum levels ((size_t) ui::AnalyzerData::binCount);

        for (int b = 0; b < ui::AnalyzerData::binCount; ++b)
        {
            seed = seed * 1664525u + 1013904223u;
            const int s = juce::jlimit (0, ui::AnalyzerData::binCount - 1, b - shiftBins);
            const float harmonic = std::fmod ((float) s * 48000.0f / 4096.0f, 55.0f) < 12.0f && s < 400 ? 14.0f : 0.0f;
            const float noise = (float) (seed >> 8) / (float) (1u << 24) * 10.0f - 5.0f;
            levels[(size_t) b] = -38.0f + 9.0f * std::sin ((float) s * 0.011f) - 0.006f * (float) s + harmonic + noise + offsetDb;
        }

        return levels;
    }

    Spectrum silence() { return Spectrum ((size_t) ui::AnalyzerData::binCount, -150.0f); }

    // One display step of the analyser from one spectrum toward another.
    Spectrum eased (Spectrum from, const Spectrum& to)
    {
        for (size_t b = 0; b < from.size(); ++b)
            from[b] = ui::easeSpectrumLevel (from[b], to[b]);

        return from;
    }

    struct Spectra
    {
        Spectrum pre, post;
    };

    struct Step
    {
        const char* name;
        Spectra before, after;
        bool partial; // the step must not repaint the whole view
    };

    // The spectrum with its bins from `from` on taken from another one.
    Spectrum spliced (Spectrum low, const Spectrum& high, int from)
    {
        std::copy (high.begin() + from, high.end(), low.begin() + from);
        return low;
    }

    std::vector<Step> steps()
    {
        const auto a = music (1), b = music (2, -3.0f);
        const auto quietTop = spliced (a, silence(), 150), quietTopOut = spliced (b, silence(), 150);
        return {
            { "only the low end moves", { quietTop, quietTopOut }, { spliced (music (6), silence(), 150), quietTopOut }, true },
            { "only the top end moves", { a, b }, { a, spliced (b, music (7), 120) }, true },
            { "music, next tick", { a, b }, { eased (a, music (3)), eased (b, music (4, -3.0f)) }, true },
            { "music, louder and shifted", { a, b }, { music (1, 4.0f, 3), music (2, 1.0f, 3) }, true },
            { "only the output moves", { a, b }, { a, music (5) }, true },
            { "silence, then music", { silence(), silence() }, { a, b }, true },
            { "music, then silence decaying", { a, b }, { eased (a, silence()), eased (b, silence()) }, true },
            { "the input's spectrum switched off", { a, b }, { {}, b }, false },
        };
    }

    // The editor's canvas, visible as in a window, holding the panel.
    struct Canvas : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (ui::colours::background); }

        juce::Image picture()
        {
            juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
            juce::Graphics g (image);
            paintEntireComponent (g, true);
            return image;
        }
    };

    /** For each step: the picture of the first spectra, then the second painted over it only where
        the panel's tick asked for a repaint, against the second painted in full. `view` is the
        spectra's view in the panel, which a step that can be compared does not repaint in full.
        `publish`, when given, hands the audio's readings of step i to the panel before its second tick.
        `shownAgain`: the view last ticked on the second spectra, then (hidden, so neither ticked nor
        painted) the analyser moved to the first ones, and showing the view painted them whole. */
    void expectPartialRepaintsMatchFullOnes (juce::Component& panel, juce::Rectangle<int> view, ui::AnalyzerData& analyser,
                                             const std::function<void()>& tick, const std::function<void (int)>& publish = {},
                                             bool shownAgain = false)
    {
        Canvas canvas;
        canvas.setSize (panel.getWidth(), panel.getHeight());
        canvas.addAndMakeVisible (panel);
        canvas.setVisible (true);

        const auto all = steps();

        for (size_t i = 0; i < all.size(); ++i)
        {
            const auto& step = all[i];
            SCOPED_TRACE (step.name);

            if (shownAgain)
            {
                analyser.preSpectrum = step.after.pre;
                analyser.postSpectrum = step.after.post;
                tick();
            }

            analyser.preSpectrum = step.before.pre;
            analyser.postSpectrum = step.before.post;

            if (! shownAgain)
                tick();

            auto shown = canvas.picture();

            auto* recorder = new ui_test::RepaintRecorder (canvas);
            canvas.setCachedComponentImage (recorder); // the canvas owns it from here
            recorder->dirty.clear();
            analyser.preSpectrum = step.after.pre;
            analyser.postSpectrum = step.after.post;

            if (publish)
                publish ((int) i);

            tick();
            const auto dirty = recorder->dirty;
            canvas.setCachedComponentImage (nullptr);

            {
                juce::Graphics g (shown);
                g.reduceClipRegion (dirty);
                canvas.paintEntireComponent (g, true);
            }

            EXPECT_TRUE (ui_test::samePixels (canvas.picture(), shown));
            EXPECT_FALSE (dirty.isEmpty());

            EXPECT_EQ (dirty.containsRectangle (view), ! step.partial) << dirty.getBounds().toString();
        }

        canvas.removeChildComponent (&panel);
    }

    using MultibandSpectra = PanelFixture<MultibandPanel>;
    using EqSpectra = PanelFixture<EqPanel>;
    using BassSpectra = PanelFixture<BassPanel>;
} // namespace

TEST_F (MultibandSpectra, MultibandDisplayRepaintedWhereTheSpectraAndReadoutsMovedMatchesAFullRepaint)
{
    // The gain reduction hangs from the top, the impact gain stands around the middle.
    const struct
    {
        int module;
        const char* prefix;
        std::atomic<float>* readings;
        float scale;
    } cases[] = { { Modules::dyn, "dyn", processor.dynamicsGainReductionDb, -1.0f }, { Modules::imp, "imp", processor.impactGainDb, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        auto& view = build (makeMultibandSpec (c.module));
        set (juce::String (c.prefix) + "_bands", 3.0f);

        SCOPED_TRACE ("spectra only");
        expectPartialRepaintsMatchFullOnes (view, view.display.getBounds(), analyser, [&] { view.refresh(); });

        SCOPED_TRACE ("spectra moved while the view was hidden");
        expectPartialRepaintsMatchFullOnes (view, view.display.getBounds(), analyser, [&] { view.refresh(); }, {}, true);

        SCOPED_TRACE ("spectra and readouts");
        expectPartialRepaintsMatchFullOnes (view, view.display.getBounds(), analyser, [&] { view.refresh(); }, [&] (int step)
        {
            for (int band = 0; band < 3; ++band)
                c.readings[band].store (c.scale * (float) ((step * 3 + band * 5) % 7) * 1.7f);
        });
    }
}

TEST_F (EqSpectra, EqDisplayRepaintedWhereTheSpectraMovedMatchesAFullRepaint)
{
    auto& view = build();

    // Curves, handles and the info box over the spectra.
    const struct { int band, type; float freq, gain; } bands[] = { { 0, eqLowCut, 40.0f, 0.0f },
                                                                   { 2, eqBell, 900.0f, 6.0f },
                                                                   { 5, eqHighShelf, 8000.0f, -5.0f } };
    for (const auto& b : bands)
    {
        set (makeEqBandParamId (b.band, "type"), (float) b.type);
        set (makeEqBandParamId (b.band, "freq"), b.freq);
        set (makeEqBandParamId (b.band, "gain"), b.gain);
        set (makeEqBandParamId (b.band, "used"), 1.0f);
    }

    view.display.selectBand (2);
    view.display.hoverBand = 5;
    expectPartialRepaintsMatchFullOnes (view, view.display.getBounds(), analyser, [&] { view.refresh(); });

    SCOPED_TRACE ("spectra moved while the view was hidden");
    expectPartialRepaintsMatchFullOnes (view, view.display.getBounds(), analyser, [&] { view.refresh(); }, {}, true);
}

TEST_F (BassSpectra, BassfokusPlotRepaintedWhereTheSpectraAndTheActivityMovedMatchesAFullRepaint)
{
    auto& view = build();
    set ("bass_on", 1.0f);
    const auto plot = view.plotBounds.getSmallestIntegerContainer().expanded (1).getIntersection (view.getLocalBounds());

    SCOPED_TRACE ("spectra only");
    expectPartialRepaintsMatchFullOnes (view, plot, analyser, [&] { view.refresh(); });

    SCOPED_TRACE ("spectra moved while the view was hidden");
    expectPartialRepaintsMatchFullOnes (view, plot, analyser, [&] { view.refresh(); }, {}, true);

    // Rising, falling, changing sign: the bar above and below the middle, its text along.
    SCOPED_TRACE ("spectra and activity");
    expectPartialRepaintsMatchFullOnes (view, plot, analyser, [&] { view.refresh(); }, [&] (int step)
    {
        const float published[] = { 2.5f, 6.0f, -4.0f, -8.5f, 0.0f, 3.0f };
        processor.bassFocusDeviationDb.store (published[step % 6]);
    });
}
