// The thread page's script file, copied into the viewer's assets as "BodyTemplateTable.js".
// The pages hold no script elements and their policy lets no script load: the page functions
// ("vlm_…") are injected by the viewer's web view into its own script world, never by the page.
// This file is the place of that script in the assets; it defines nothing yet.
