// One step of a dialog's form at a time, such as a password change: busy while it runs, and
// the back end's refusal kept as the error text (in the page's language) until the next step.
// Created by the dialog; page thread only.
import { translateMessage } from '$lib/i18n/translate.svelte';

export class FormStep {
  busy = $state(false);
  /** The refusal of the last step, or empty. */
  error = $state('');

  async run(work: () => Promise<void>): Promise<void> {
    this.busy = true;
    this.error = '';
    try {
      await work();
    } catch (e) {
      this.error = translateMessage(e);
    } finally {
      this.busy = false;
    }
  }
}
