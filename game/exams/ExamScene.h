// The base of every examination screen: the layout values, the region layers pinned to the
// window, the patient's face, and the desk and gauge most examinations put in front of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/action/actions.h"
#include "engine/core/ref.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "game/support/JWKeyPadScence.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"
#include "game/widgets/VLTouchableSprite.h"

class ExamScene : public JWGameScene {
public:
    // Where a region layer is pinned when the window is not 2:3.
    enum class Pin { LeftBottom, MiddleBottom, LeftTop };

    // An examination's scene: "bg1.png" behind, the examination layer, then its region layers.
    template <class Exam>
    static engine::RefPtr<engine::Scene> sceneOf() {
        engine::RefPtr<engine::Scene> scene = backgroundScene("bg1.png");
        if (engine::RefPtr<Exam> layer = Exam::create()) static_cast<ExamScene*>(layer.get())->addLayersTo(scene.get());
        return scene;
    }

    ~ExamScene() override;
    void onEnter() override;
    void onExit() override;

    // What tests and the scripted player's checks read.
    PatientFace* face() const { return face_.get(); }
    engine::Node* faceLayer() const { return faceLayer_.get(); }
    engine::Node* playLayer() const { return playLayer_.get(); }
    engine::Node* topLayer() const { return topLayer_.get(); }
    engine::Sprite* progressFrame() const { return progressFrame_; }
    ProgressBar* progressBar() const { return progressBar_; }

    // A missing picture still gives a node, so no turn or move stalls on the art.
    static engine::RefPtr<engine::Sprite> spriteOrEmpty(std::string_view picture);
    // A picture name from a printf pattern with one number ("shuzi_%d.png").
    static std::string numbered(const char* format, int n);

protected:
    // The base initialisation and the layout values; every examination's init() starts here.
    bool initExam();
    // A layer pinned for the 320 x 480 design; the scene gets it at `z`, in the order made.
    engine::RefPtr<engine::Layer> addRegionLayer(Pin pin, int z);
    // The patient's face, built into faceLayer_.
    void initFace(bool eyeballsFollowTouch);
    // The desk along the bottom of `parent`, stretched to the design's width.
    void addTable(engine::Node* parent, int z);
    // A draggable tool whose delegate is this examination while it is on the stage, and nobody
    // once it has left: a tool that outlives the examination never calls back into it.
    void addTool(VLTouchableSprite* tool);
    // An action calling one of the examination's operations; harmless once the scene is gone.
    template <class Exam>
    engine::RefPtr<engine::FiniteAction> callBack(void (Exam::*method)()) {
        return engine::CallFunc::create([self = engine::WeakPtr<Exam>(static_cast<Exam*>(this)), method] {
            if (Exam* exam = self.get()) (exam->*method)();
        });
    }
    // The same for an operation given the node that ran the action.
    template <class Exam>
    engine::RefPtr<engine::FiniteAction> callBack(void (Exam::*method)(engine::Node*)) {
        return engine::CallFunc::create(std::function<void(engine::Node*)>(
            [self = engine::WeakPtr<Exam>(static_cast<Exam*>(this)), method](engine::Node* sender) {
                if (Exam* exam = self.get()) (exam->*method)(sender);
            }));
    }
    // The gauge frame at `at` with its empty bar inside.
    void addGauge(engine::Node* parent, engine::Vec2 at, int z);
    // The end of init() where the face blinks and watches the finger: the eyes' references from
    // the final layout, the first blink armed, and the layer's touches on for the eyeballs.
    void startWatchingTouches();
    // The face answers a graded turn: a smile for a right answer, a wince for a wrong one.
    void reactToAnswer(bool right);
    // Turns the face's eyeballs towards one touch of the set.
    void followTouch(const std::vector<engine::Touch*>& touches);

    float imageScale_ = 0.5f;
    int tabletOffsetX_ = 0;
    engine::Size designSize_{320, 480};
    engine::RefPtr<engine::Layer> faceLayer_, playLayer_, topLayer_;
    engine::RefPtr<PatientFace> face_;
    // Children of the region layers, which the scene keeps alive.
    engine::Sprite* tableSprite_ = nullptr;
    engine::Sprite* progressFrame_ = nullptr;
    ProgressBar* progressBar_ = nullptr;

private:
    void addLayersTo(engine::Scene* scene);
    void setToolDelegates(VLTouchableSpriteDelegate* delegate);

    std::vector<std::pair<engine::RefPtr<engine::Layer>, int>> regionLayers_;
    std::vector<engine::WeakPtr<VLTouchableSprite>> tools_;
};
