// The last screen of every game: the finished patient on the clinic background with twinkling
// stars, and buttons to save the picture to the album, mail it, draw on it and play again.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/render_texture.h"
#include "game/draw/DrawSceneDelegate.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWKeyPadScence.h"

class DisplayScene : public JWGameScene, public LiradoDraw::DrawSceneDelegate {
public:
    static constexpr int kStarCount = 5;
    // Drawn behind the face while the picture is lent to the drawing board.
    static constexpr int kLentBackgroundZOrder = -500;
    // What a save shows: a white flash over the screen and the picture flying into the photo
    // button; both above every layer of the screen, gone once done.
    static constexpr int kPictureTakenZOrder = 4000;
    static constexpr int kFlashTag = 4900;
    static constexpr int kFlyingPictureTag = 4901;
    static constexpr float kFlashSeconds = 0.35f;
    static constexpr float kFlightSeconds = 0.6f;

    // Takes the face and the glasses out of the screen they were on; any of them may be null.
    static engine::RefPtr<engine::Scene> scene(engine::Node* face, engine::RenderTexture* picture, engine::Node* glasses);
    // The result of the game in progress: the shared face, and the shared glasses only if the
    // child left them on the face (scale exactly 1).
    static engine::RefPtr<engine::Scene> sceneFromGameState();
    static engine::RefPtr<DisplayScene> create();
    bool init() override;

    void screenshotsClickCallBack(engine::Node* sender);
    void emailClickCallBack(engine::Node* sender);
    void replayClickCallBack(engine::Node* sender);
    void clickDrawButton(engine::Node* sender);
    void addToScreen(engine::Node* sender);
    void openmoxelClick(engine::Node* sender);

    // A game gone on with at the result: the drawing kept from the board shows on the picture
    // (and the board opens on it), as if the child had just come back from drawing it.
    void showKeptDrawing(engine::Node* drawing);

    // "<CAKE_PICTURE>.png": the name the next album picture is saved under.
    std::string getPicturePath() const;

    void showStarAnimation();
    void removeStarCallFunc(engine::Node* star);

    // The drawing board's side: it borrows the picture (background, face, glasses) to draw on
    // and gives it back with the drawing.
    engine::Node* backgroundNode(engine::Node* layer) override;
    engine::Node* coverDoodleNode(engine::Node* layer) override;
    void didDoodleFinish(engine::Node* background, engine::Node* doodle) override;

    JWBgLayer* displayBackground() const { return displayBackground_.get(); }
    engine::Layer* pictureLayer() const { return pictureLayer_.get(); }
    engine::Layer* displayMenuLayer() const { return displayMenuLayer_.get(); }
    engine::Layer* starLayer() const { return starLayer_.get(); }
    engine::Layer* drawLayer() const { return drawLayer_.get(); }
    engine::Node* photoNode() const { return photoNode_.get(); }
    engine::Node* coverNode() const { return coverNode_.get(); }

protected:
    DisplayScene() = default;

private:
    void makeStar();
    // The flash, the shutter and the picture flying to the photo button: the save happened.
    void showPictureTaken();
    // The picture that is saved and mailed: background and picture layer, no buttons, no stars.
    // Drawn now, written to <writable>/<name> on the picture saver's worker; `then` runs on the
    // game thread once the whole file is in place, and not at all if it could not be written.
    void savePicture(const std::string& name, std::function<void(const std::string& path)> then);
    // Hands the picture drawn last to the saver, if it has not been yet.
    void readPendingSnapshot();
    void addBadge();

    engine::Size designSize_{320, 480};
    engine::RefPtr<JWBgLayer> displayBackground_;
    engine::RefPtr<engine::Layer> pictureLayer_;
    engine::RefPtr<engine::Layer> displayMenuLayer_;
    engine::RefPtr<engine::Layer> starLayer_;
    engine::RefPtr<engine::Layer> drawLayer_;
    // Pinned and added like the others, and left empty.
    engine::RefPtr<engine::Layer> topLayer_;
    engine::RefPtr<engine::Node> photoNode_;
    engine::RefPtr<engine::Node> drawingSlot_;
    engine::RefPtr<engine::Node> coverNode_;
    // Where a saved picture flies to; owned by the menu.
    engine::Node* photoButton_ = nullptr;
    engine::RefPtr<engine::RenderTexture> renderTexture_;
    // The picture drawn for a save, until it is read back.
    engine::RefPtr<engine::RenderTexture> snapshot_;
    // Where that picture goes and what follows.
    struct PendingSnapshot {
        std::string path;
        std::function<void(const std::string& path)> then;
    };
    PendingSnapshot pendingSnapshot_;
};
