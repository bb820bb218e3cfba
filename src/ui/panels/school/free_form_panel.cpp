/*
 * Shows a school's notes field and logo section in GTK and connects them to a FreeFormModel. User
 * actions go to the model, and its rebuild requests come back through a listener that replaces the
 * logo section alone. The preview is decoded on a worker and put into its frame by a completion
 * step, which an alive flag and a generation counter stop when the view or the frame is gone. A
 * small picker gives the model an open dialog without the model knowing a window. Registration
 * builds the panel, and makes its state and its widget around one shared model.
 */
#include "ui/panels/school/free_form_panel.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "environment/data_environment.h"
#include "export/pdf/pdf_image.h"
#include "generated/s.h"
#include "interfaces/executor.h"
#include "interfaces/open_file_picker.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/school/free_form_model.h"
#include "ui/panels/summary_panel_widgets.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/theme/program_styles.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

// The logo box's inner size: the picture is scaled to fit wholly inside it.
constexpr int freeFormLogoWidth = 720;
// Four less than the 150 that _buildLogoSection requests as the frame's height; change the two
// together.
constexpr int freeFormLogoHeight = 146;

// The desktop's open dialog over whatever window shows the panel at the moment of the click.
class FreeFormWindowPicker : public OpenFilePicker {
public:
    // Neither argument is owned. The model shares this picker and may keep it longer than the
    // view, so the view has to call forgetAnchor when it goes, and the executor has to outlive the
    // picker.
    FreeFormWindowPicker(Gtk::Widget& anchor, Executor& executor) : _anchor(&anchor), _executor(executor) {}
    void forgetAnchor() { _anchor = nullptr; }

    Task<std::optional<std::string>> pickOpenPath(std::string title, std::string filterName,
                                                  std::vector<std::string> extensions) override {
        // Looked up per call, because the view is not yet in a window when the picker is made.
        // Outside a window get_toplevel answers some other widget, the cast gives null, and the
        // caller sees the same result as a cancelled dialog.
        auto* window = _anchor != nullptr ? dynamic_cast<Gtk::Window*>(_anchor->get_toplevel()) : nullptr;
        if (window == nullptr) co_return std::nullopt;
        GtkOpenFilePicker picker(_executor, *window);
        auto picking = picker.pickOpenPath(std::move(title), std::move(filterName), std::move(extensions));
        // Awaiting here keeps the local picker alive in the coroutine frame until the dialog has
        // answered.
        co_return co_await std::move(picking);
    }

private:
    Gtk::Widget* _anchor;
    Executor& _executor;
};

// A picture decoded on a worker; the reference is dropped wherever the holder goes.
struct FreeFormLoadedLogo {
    GdkPixbuf* pixbuf = nullptr;
    std::string error;
    FreeFormLoadedLogo() = default;
    // No copies: the destructor drops one reference, and a copied pointer would drop it twice.
    // Worker and completion share one holder instead.
    FreeFormLoadedLogo(const FreeFormLoadedLogo&) = delete;
    FreeFormLoadedLogo& operator=(const FreeFormLoadedLogo&) = delete;
    ~FreeFormLoadedLogo() {
        if (pixbuf != nullptr) g_object_unref(pixbuf);
    }
};

// The scaled picture, centred in its box with rounded corners.
class FreeFormLogoPicture : public Gtk::DrawingArea {
public:
    // The pixbuf must not be null and must already have its final size, as on_draw uses it
    // unchecked and does not scale.
    explicit FreeFormLogoPicture(Glib::RefPtr<Gdk::Pixbuf> pixbuf) : _pixbuf(std::move(pixbuf)) {
        set_name("logo-preview");
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        const int width = _pixbuf->get_width();
        const int height = _pixbuf->get_height();
        // An area 800 wide with a picture 720 wide gives x = 40. In a narrower area the offset
        // turns negative and the picture overhangs equally on both sides.
        const double x = (get_allocated_width() - width) / 2.0;
        const double y = (get_allocated_height() - height) / 2.0;
        constexpr double radius = 8.0;
        // Starts a fresh path, so the first arc is not joined by a line to an earlier point. The
        // four arcs then run clockwise from the top right corner, and cairo draws the straight
        // edges between them.
        context->begin_new_sub_path();
        context->arc(x + width - radius, y + radius, radius, -M_PI / 2, 0);
        context->arc(x + width - radius, y + height - radius, radius, 0, M_PI / 2);
        context->arc(x + radius, y + height - radius, radius, M_PI / 2, M_PI);
        context->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
        context->close_path();
        // Has to come before the paint, which it limits to the rounded outline.
        context->clip();
        Gdk::Cairo::set_source_pixbuf(context, _pixbuf, x, y);
        context->paint();
        return true;
    }

private:
    Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
};

// The notes field and the logo section. The page is built once; only the logo section is built
// again when the model asks, so the notes field keeps its text, cursor and focus.
class FreeFormView : public Gtk::Box {
public:
    explicit FreeFormView(std::shared_ptr<FreeFormModel> model)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)) {
        installProgramStyles();
        set_name("free-form");
        get_style_context()->add_class("mv-summary-panel");
        // The model gets its messages, probe and picker before the page is built, so the upload
        // button has all it needs at the first click.
        _model->setMessages(applicationMessages());
        _model->setPictureProbe(logoLoadsAsPicture);
        // Without an environment there is no executor for the dialog; no picker is set, and
        // uploadLogo then returns at once.
        if (_model->environment()) {
            _picker = std::make_shared<FreeFormWindowPicker>(*this, _model->environment()->executor());
            _model->setPicker(_picker);
        }
        _build();
        _connection = _model->addListener([this] { _buildLogoSection(); });
    }
    ~FreeFormView() override {
        *_alive = false;
        // The model, or an upload still running, may hold the picker after this; a later request
        // then answers as if cancelled instead of reaching a destroyed widget.
        if (_picker) _picker->forgetAnchor();
    }

private:
    void _build() {
        const S texts = S::of();
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        column->set_margin_top(20);
        column->set_margin_bottom(24);
        column->set_margin_start(24);
        column->set_margin_end(24);
        column->pack_start(*sw::heading(texts.schoolLevelPanelsSchoolLogo()), Gtk::PACK_SHRINK);
        // The section is a member, not a managed widget, so it keeps its place in the column while
        // its children are replaced.
        column->pack_start(_logoSection, Gtk::PACK_SHRINK);
        auto* divider = Gtk::make_managed<Gtk::Box>();
        divider->get_style_context()->add_class("mv-summary-divider");
        divider->set_margin_top(8);
        divider->set_margin_bottom(8);
        column->pack_start(*divider, Gtk::PACK_SHRINK);
        column->pack_start(*sw::heading(texts.schoolLevelPanelsSchoolComments()), Gtk::PACK_SHRINK);
        column->pack_start(*_notesField(texts), Gtk::PACK_SHRINK);
        auto* centred = Gtk::make_managed<CentredColumn>(800);
        centred->add(*column);
        pack_start(*sw::scroller(*centred), Gtk::PACK_EXPAND_WIDGET);
        _buildLogoSection();
        show_all();
    }

    Gtk::Widget* _notesField(const S& texts) {
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->set_size_request(-1, 200);
        scrolled->get_style_context()->add_class("mv-notes-field");
        auto* field = Gtk::make_managed<Gtk::TextView>();
        field->set_name("school-notes");
        field->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        field->set_left_margin(10);
        field->set_right_margin(10);
        field->set_top_margin(8);
        field->set_bottom_margin(8);
        // The heading above is a separate widget, so the field needs its own name for screen
        // readers.
        field->get_accessible()->set_name(texts.schoolLevelPanelsSchoolComments());
        // Filled before the changed handler is connected, so the initial text does not count as
        // typing.
        field->get_buffer()->set_text(_model->notesText());
        scrolled->add(*field);
        overlay->add(*scrolled);
        auto* hint = Gtk::make_managed<Gtk::Label>(texts.schoolLevelPanelsCommentsHint());
        hint->set_name("school-notes-hint");
        hint->set_halign(Gtk::ALIGN_START);
        hint->set_valign(Gtk::ALIGN_START);
        hint->set_margin_start(12);
        hint->set_margin_top(8);
        hint->get_style_context()->add_class("mv-summary-muted");
        overlay->add_overlay(*hint);
        // Lets a click on the hint reach the text field underneath.
        overlay->set_overlay_pass_through(*hint, true);
        // Keeps the show_all at the end of _build from showing the hint on top of existing notes;
        // from then on the changed handler alone decides.
        hint->set_no_show_all(true);
        hint->set_visible(_model->notesText().empty());
        // The handlers hold their own share of the model, so it lives as long as the field can
        // call it.
        const auto model = _model;
        field->get_buffer()->signal_changed().connect([model, field, hint] {
            const std::string text = field->get_buffer()->get_text();
            hint->set_visible(text.empty());
            model->editNotes(text);
        });
        field->signal_focus_out_event().connect(
            [model](GdkEventFocus*) {
                model->leaveNotes();
                // False passes the event on, so the text field's own focus handling still runs.
                return false;
            },
            false);
        return overlay;
    }

    void _buildLogoSection() {
        // A preview still loading belongs to the frame that goes now.
        ++_previewGeneration;
        for (Gtk::Widget* child : _logoSection.get_children()) _logoSection.remove(*child);
        const S texts = S::of();
        _logoSection.set_orientation(Gtk::ORIENTATION_VERTICAL);
        _logoSection.set_spacing(12);
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        frame->set_name("logo-box");
        frame->set_size_request(-1, 150);
        frame->get_style_context()->add_class("mv-logo-box");
        _logoSection.pack_start(*frame, Gtk::PACK_SHRINK);
        // Asks for a stored name, not for a file. When the file is missing, the frame shows the
        // placeholder but the buttons still say replace and remove, so the stale name can be
        // cleared.
        if (_model->hasLogo()) {
            _showPreview(*frame);
        } else {
            _showPlaceholder(*frame);
        }

        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* upload = Gtk::make_managed<Gtk::Button>(_model->uploadLabel(texts));
        upload->set_name("logo-upload");
        upload->set_image_from_icon_name("document-open-symbolic", Gtk::ICON_SIZE_BUTTON);
        upload->set_always_show_image(true);
        upload->get_style_context()->add_class("suggested-action");
        const auto model = _model;
        // The click reaches only the model. The section changes later, when the model asks for a
        // rebuild and the listener runs this method again.
        upload->signal_clicked().connect([model] { startTask(model->uploadLogo()); });
        buttons->pack_start(*upload, Gtk::PACK_SHRINK);
        if (_model->hasLogo()) {
            auto* remove = Gtk::make_managed<Gtk::Button>(texts.schoolLevelPanelsRemove());
            remove->set_name("logo-remove");
            remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
            remove->set_always_show_image(true);
            remove->get_style_context()->add_class("mv-summary-danger");
            remove->signal_clicked().connect([model] { model->removeLogo(); });
            buttons->pack_start(*remove, Gtk::PACK_SHRINK);
        }
        _logoSection.pack_start(*buttons, Gtk::PACK_SHRINK);
        // On a rebuild the page's own show_all is long past, and new widgets start hidden.
        _logoSection.show_all();
    }

    static void _showPlaceholder(Gtk::Box& frame) {
        // Removes the spinner when a load has failed; on a fresh frame there is nothing to remove.
        for (Gtk::Widget* child : frame.get_children()) frame.remove(*child);
        const S texts = S::of();
        auto* placeholder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        placeholder->set_name("logo-placeholder");
        placeholder->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_DIALOG);
        icon->set_pixel_size(48);
        icon->get_style_context()->add_class("mv-summary-big-icon");
        placeholder->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(texts.schoolLevelPanelsNoLogoUploaded());
        label->get_style_context()->add_class("mv-summary-muted");
        placeholder->pack_start(*label, Gtk::PACK_SHRINK);
        frame.pack_start(*placeholder, Gtk::PACK_EXPAND_WIDGET);
        placeholder->show_all();
    }

    // A spinner while the picture is read and scaled on a worker, then the picture, or the
    // placeholder when there is no file or it does not read as a picture.
    void _showPreview(Gtk::Box& frame) {
        const auto file = _model->logoFile();
        const auto& environment = _model->environment();
        if (!file || !environment) {
            _showPlaceholder(frame);
            return;
        }
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("logo-loading");
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        frame.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        // Filled by the worker and read by the completion. If the panel closes first, the picture
        // is released together with the last of the two functions.
        const auto loaded = std::make_shared<FreeFormLoadedLogo>();
        const std::string path = file->string();
        // The completion must test this flag before the generation, because the generation is read
        // through the view, which may no longer exist.
        const auto alive = _alive;
        // The number this load belongs to. If it starts at 3 and an upload rebuilds the section,
        // the counter stands at 4 and the result for 3 is dropped, so it never reaches the removed
        // frame.
        const auto generation = _previewGeneration;
        environment->executor().runInBackground(
            [loaded, path] {
                // A stored picture of too many pixels is not decoded: scaling on load still
                // decodes it whole first.
                gint width = 0;
                gint height = 0;
                // Reads only the file's header and answers null for an unknown format. The product
                // is taken in 64 bits: 50,000 x 50,000 is 2,500,000,000, more than a 32-bit int
                // holds.
                if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr ||
                    std::int64_t{width} * height > pdf::maxPicturePixels) {
                    loaded->error = "not a picture of at most " + std::to_string(pdf::maxPicturePixels / 1'000'000) +
                                    " megapixels: " + path;
                    return;
                }
                GError* error = nullptr;
                // TRUE keeps the proportions, so the tighter side decides: 1440 x 1460 is scaled
                // by 0.1 to 144 x 146. Small pictures grow as well: 100 x 73 becomes 200 x 146.
                loaded->pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), freeFormLogoWidth, freeFormLogoHeight,
                                                                   TRUE, &error);
                if (error != nullptr) {
                    // The text is copied because the error that owns it is freed next.
                    loaded->error = error->message != nullptr ? error->message : "unreadable";
                    g_error_free(error);
                }
            },
            [this, alive, generation, loaded, framePointer = &frame] {
                // The section may have been built again, or the panel closed, in the meantime.
                if (!*alive || generation != _previewGeneration) return;
                // Null both for a picture refused by the header check and for one that failed to
                // decode; the error text tells them apart in the log.
                if (loaded->pixbuf == nullptr) {
                    LogSink::write("Error loading logo: " + loaded->error);
                    _showPlaceholder(*framePointer);
                    return;
                }
                for (Gtk::Widget* child : framePointer->get_children()) framePointer->remove(*child);
                // The true makes the wrapper take a reference of its own, so the picture stays
                // valid after the holder's destructor has dropped the first one.
                auto* picture = Gtk::make_managed<FreeFormLogoPicture>(Glib::wrap(loaded->pixbuf, true));
                framePointer->pack_start(*picture, Gtk::PACK_EXPAND_WIDGET);
                picture->show();
            });
    }

    std::shared_ptr<FreeFormModel> _model;
    std::shared_ptr<FreeFormWindowPicker> _picker;
    // Shared with the completions, which can run after the view is destroyed and then find false
    // here.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    unsigned _previewGeneration = 0;
    Gtk::Box _logoSection;
    // Declared last, so it is destroyed before the logo section that its listener fills.
    Connection _connection;
};

// Goes on showing the school's notes when the same node is chosen again, so a reload of the
// detail area (after the school changed) keeps the field's text, cursor and logo section.
class FreeFormPanelState : public FlowPanelState<FreeFormModel> {
public:
    using FlowPanelState<FreeFormModel>::FlowPanelState;
    // The model is bound to the environment it was made with, so a panel with a different one
    // needs a new state.
    bool canFollow(const BasePanel& panel) const override {
        return dynamic_cast<const FreeFormPanel*>(&panel) != nullptr &&
               panel.environment() == this->panel()->environment();
    }
};

}  // namespace

// Decodes the whole of the bytes in memory. The write, the close and a resulting picture must all
// succeed; the close matters because data that ends too early may only be noticed there.
bool logoLoadsAsPicture(std::string_view bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    if (error != nullptr) {
        g_error_free(error);
        // GLib wants a null error on entry, so the pointer is reset before the close uses it
        // again.
        error = nullptr;
    }
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error != nullptr) g_error_free(error);
    // The loader still owns the picture it returns, so only the loader is released.
    loaded = loaded && closed && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr;
    g_object_unref(loader);
    return loaded;
}

FreeFormPanel::FreeFormPanel(std::shared_ptr<DataEnvironment> environment,
                             std::shared_ptr<const Directories> directories)
    : BasePanel(std::move(environment), "FreeFormPanel"), _directories(std::move(directories)) {}

// Makes a new model on each call; whoever needs state and view to agree must call it once and pass
// the result on.
std::shared_ptr<FreeFormModel> FreeFormPanel::createModel() const {
    return std::make_shared<FreeFormModel>(environment(), _directories);
}

std::unique_ptr<BasePanelState> FreeFormPanel::createState() {
    // shared_from_this needs a panel already owned by a shared pointer, as the registered builder
    // makes it.
    return std::make_unique<FreeFormPanelState>(shared_from_this(), createModel());
}

void FreeFormPanel::registerPanel(std::shared_ptr<const Directories> directories) {
    // The captured directories go into each panel built here. A null one is passed through, and
    // the model's constructor replaces it with the XDG folders.
    PanelFactory::registerBuilder("FreeFormPanel", [directories](const PanelBuildRequest& request) {
        return std::make_shared<FreeFormPanel>(request.environment, directories);
    });
    PanelViews::registerView<FreeFormPanel>([](const std::shared_ptr<BasePanel>& panel) {
        // One model for both the state and the widget. With createState the state would get a
        // second one, and text typed into the field would never reach it.
        auto model = std::static_pointer_cast<FreeFormPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<FreeFormPanelState>(panel, model);
        auto widget = std::make_unique<FreeFormView>(model);
        widget->show();
        view.widget = std::move(widget);
        return view;
    });
}

}  // namespace morvalen
